#pragma once

#include "src/params/EclDataType.h"

#include <string>
#include <string_view>

// What every enumerated parameter shares. Derived supplies kNames (a
// NameTable), kDefault, kFallback (the index of a text that matches no name)
// and Field (the record's name text); it may hide FromString or SetValue where
// its own rules differ.
template <class Derived>
class CEclEnumType : public CEclDataType {
public:
    int FromString(std::string_view text) const
    {
        return Derived::kNames.Find(text, Derived::kFallback);
    }

    int SetFromString(std::string_view text)
    {
        m_nValue = static_cast<const Derived*>(this)->FromString(text);
        return m_nValue;
    }

    int SetFromRecord(const ECLRECORD* record)
    {
        return SetFromString(record != nullptr ? Derived::Field(*record) : std::string_view{});
    }

    int DiffersFromRecord(const ECLRECORD* record) const
    {
        if (record == nullptr)
            return 1;
        return static_cast<const Derived*>(this)->FromString(Derived::Field(*record)) != m_nValue ? 1 : 0;
    }

    // An index outside the table becomes the default, in the caller's variable too.
    int SetValue(int& index)
    {
        if (!Derived::kNames.Contains(index))
            index = Derived::kDefault;
        m_nValue = index;
        return m_nValue;
    }

    int GetIndex() const { return m_nValue; }
    int* GetValue(int* out) const override
    {
        if (out != nullptr)
            *out = m_nValue;
        return out;
    }
    std::string GetText() const override { return std::string(Name()); }
    std::string_view Name() const { return Derived::kNames.At(m_nValue, Derived::kDefault); }

    CEclEnumType& operator=(const CEclEnumType& other)
    {
        m_nValue = other.m_nValue;
        return *this;
    }

protected:
    CEclEnumType() { m_nValue = Derived::kDefault; }
    CEclEnumType(const CEclEnumType&) = default;
};
