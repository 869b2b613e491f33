// Numeric values kept with their group code: one template, one record class
// per value type.
#ifndef DXFR_NUMBER_RECORD_H
#define DXFR_NUMBER_RECORD_H

#include <type_traits>

#include "dxf/dxfrInput.h"
#include "dxf/dxfrValueRecord.h"

// Keeps one number of type T together with its group code, and moves it between the generic
// dxfrValue, the typed member and the input. T decides at compile time which conversion and which
// input call is used, while Kind is what callers see at run time. The aliases below pair the two,
// and a pair has to stay consistent because getValue hands Kind out as the value's type.
template <typename T, int32_t Kind> class dxfrNumberRecord : public dxfrValueRecord {
public:
    explicit dxfrNumberRecord(int32_t code) : dxfrValueRecord(code) {}

    int32_t kind() const override { return Kind; }
    bool isKindOf(int32_t k) const override { return k == Kind || dxfrValueRecord::isKindOf(k); }

    void setValue(const dxfrValue &value, dxfrMemoryPool *) override
    {
        if constexpr (std::is_floating_point_v<T>)
            value_ = static_cast<T>(value.asDouble());
        else
            value_ = static_cast<T>(value.asInteger());
    }

    void getValue(dxfrValue &out) const override
    {
        // Resetting first leaves no text or number from an earlier answer in the members this type
        // does not use.
        out = dxfrValue{};
        out.type = Kind; // the value types share their numbers with the record kinds
        if constexpr (std::is_floating_point_v<T>)
            out.real = value_;
        else
            out.integer = value_;
    }

    // The last branch takes whatever type is not named above it, so a new T needs a branch of its
    // own here.
    bool read(dxfrInput &in) override
    {
        if constexpr (std::is_same_v<T, double>)
            return in.readDouble(value_);
        else if constexpr (std::is_same_v<T, float>)
            return in.readFloat(value_);
        else if constexpr (std::is_same_v<T, int8_t>)
            return in.readInt8(value_);
        else if constexpr (std::is_same_v<T, int16_t>)
            return in.readInt16(value_);
        else if constexpr (std::is_same_v<T, int32_t>)
            return in.readInt32(value_);
        else
            return in.readInt64(value_);
    }

    T value() const { return value_; }

private:
    T value_ = 0;
};

using dxfrFloatRecord = dxfrNumberRecord<float, dxfrKindFloatRecord>;
using dxfrDoubleRecord = dxfrNumberRecord<double, dxfrKindDoubleRecord>;
using dxfrInt8Record = dxfrNumberRecord<int8_t, dxfrKindInt8Record>;
using dxfrInt16Record = dxfrNumberRecord<int16_t, dxfrKindInt16Record>;
using dxfrInt32Record = dxfrNumberRecord<int32_t, dxfrKindInt32Record>;
using dxfrInt64Record = dxfrNumberRecord<int64_t, dxfrKindInt64Record>;

#endif
