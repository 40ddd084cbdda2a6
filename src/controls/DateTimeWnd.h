#pragma once
// The time-code edit for a time of day HH:MM:SS.

#include "src/controls/SmpteWnd.h"

class CDateTimeWnd : public CSmpteWnd {
    Q_OBJECT
public:
    explicit CDateTimeWnd(QWidget* parent = nullptr) : CSmpteWnd(nullptr, 8, parent) {}
};
