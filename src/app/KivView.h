#pragma once
// The placeholder view the framework creates with the frame; hidden for good at start-up.

#include "src/controls/CmdTarget.h"

#include <QWidget>

class CKivView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {}
};
