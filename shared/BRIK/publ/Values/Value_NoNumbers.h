// For values that are no numbers (binary, compound): every numeric accessor does nothing or
// answers 0, and there are no bytes to swap.
#pragma once

#include "Base/Types.h"

#define BRIK_VALUE_NO_NUMBERS()                                                              \
    void put_Boolean(bool) override {}                                                       \
    bool get_Boolean() const override { return false; }                                      \
    void put_Byte(::brik::u8) override {}                                                    \
    ::brik::u8 get_Byte() const override { return 0; }                                       \
    void put_Short(::brik::i16) override {}                                                  \
    ::brik::i16 get_Short() const override { return 0; }                                     \
    void put_UShort(::brik::u16) override {}                                                 \
    ::brik::u16 get_UShort() const override { return 0; }                                    \
    void put_Medium(::brik::i32) override {}                                                 \
    ::brik::i32 get_Medium() const override { return 0; }                                    \
    void put_Long(::brik::i32) override {}                                                   \
    ::brik::i32 get_Long() const override { return 0; }                                      \
    void put_ULong(::brik::u32) override {}                                                  \
    ::brik::u32 get_ULong() const override { return 0; }                                     \
    void put_LLong(::brik::i64) override {}                                                  \
    ::brik::i64 get_LLong() const override { return 0; }                                     \
    void put_ULLong(::brik::u64) override {}                                                 \
    ::brik::u64 get_ULLong() const override { return 0; }                                    \
    void put_Float(float) override {}                                                        \
    float get_Float() const override { return 0; }                                           \
    void put_Double(double) override {}                                                      \
    double get_Double() const override { return 0; }                                         \
                                                                                             \
    void SwapBytes(const void*, void*) const override {}                                     \
    void SwapBytes(void*) const override {}                                                  \
    void SwapBytes() override {}
