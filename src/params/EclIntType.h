#pragma once

#include "src/params/EclDataType.h"

#include <string>

// A parameter that is one plain integer or flag: the value is stored as given
// and printed "%d".
class CEclIntType : public CEclDataType {
public:
    CEclIntType() = default;
    explicit CEclIntType(int value) { m_nValue = value; }

    int SetValue(int value)
    {
        m_nValue = value;
        return m_nValue;
    }
    int* GetValue(int* out) const override
    {
        if (out != nullptr)
            *out = m_nValue;
        return out;
    }
    int Value() const { return m_nValue; }
    std::string GetText() const override { return std::to_string(m_nValue); }
};
