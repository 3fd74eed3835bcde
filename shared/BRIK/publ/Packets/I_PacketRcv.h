// The incoming packet of a connection: items read in the order they were written.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;
struct I_Converter;

// Not reference-counted: a packet lives on the stack of the code serving one request.
struct I_PacketRcv {
    virtual ~I_PacketRcv() = default;

    virtual u32 get_Length() const = 0;
    virtual void SavePosition() = 0;
    virtual void RestorePosition() = 0;
    virtual void Receive() = 0;

    // Null when the peer sends little-endian UTF-16 text.
    virtual void put_Converter(I_Converter* converter) = 0;
    virtual I_Converter* get_Converter() const = 0;
    virtual bool get_IsSingleByte() const = 0;
    virtual u16 get_ItemCount() const = 0;
    virtual u64 get_ObjectID() const = 0;
    virtual u16 get_Protocol() const = 0;
    virtual u32 get_Command() const = 0;

    // A null destination only advances.
    virtual void get_BinaryParam(void* destination, u32 length) = 0;
    virtual bool get_BoolParam() = 0;
    virtual u8 get_ByteParam() = 0;
    virtual i8 get_CharParam() = 0;
    virtual char16_t get_UCharParam() = 0;
    virtual i16 get_ShortParam() = 0;
    virtual u16 get_UShortParam() = 0;
    virtual i32 get_LongParam() = 0;
    virtual u32 get_ULongParam() = 0;
    virtual u64 get_RemoteIDParam() = 0;
    virtual float get_FloatParam() = 0;
    virtual double get_DoubleParam() = 0;
    virtual i64 get_LLongParam() = 0;
    virtual u64 get_ULLongParam() = 0;
    virtual void get_StringParam(String& s) = 0;
    // count bytes and a zero; an empty item leaves the destination untouched.
    virtual void get_CharStrParam(char* destination) = 0;
    // count units and a zero unit; an empty item leaves the destination untouched.
    virtual void get_UCharStrParam(char16_t* destination) = 0;
    // Caller frees with delete[]; null for an empty item.
    virtual char16_t* get_NewUCharStrParam() = 0;
    virtual void get_SingleByteStringParam(String& s) = 0;
    virtual char* get_NewCharStrParam() = 0;
    // Constant answers kept for callers that read a placeholder item.
    virtual i32 get_ZeroParam() = 0;
    virtual const String& get_EmptyStringParam() = 0;
};

}  // namespace brik
