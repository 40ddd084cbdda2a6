/*
 * Lays out an icon, two labels and an OK button in a three-column grid that also fixes the
 * dialog's size.
 */
#include "src/app/AboutDlg.h"

#include "src/res/Bitmaps.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Kivostream Pro"));
    // A dialog of fixed size: it can be moved and closed, not minimised or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* icon = new QLabel(this);
    icon->setPixmap(res::LoadBitmap(QStringLiteral("KIVOSTREAM")));
    auto* product = new QLabel(QStringLiteral("Kivostream Pro Version 1.0"), this);
    auto* maker = new QLabel(
        QStringLiteral("MPEG encoding station for the Tavorinex encoder board\n"
                       "Copyright (C) Kivostream"),
        this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // Icon and button box span both rows, on either side of the two labels stacked in column 1.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(product, 0, 1);
    layout->addWidget(maker, 1, 1);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    // Holds the dialog at the layout's size hint, so longer label text widens it with no size to
    // edit here.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
