// The outgoing packet of a connection: typed items appended in order, numbers big-endian.
#pragma once

#include "Base/Types.h"

namespace brik {

class String;
struct I_Converter;
struct I_OStream;

// Not reference-counted: a packet lives on the stack of the code serving one request.
struct I_PacketSnd {
    virtual ~I_PacketSnd() = default;

    // Closes the frame and writes it out; once per packet.
    virtual void Send() = 0;
    virtual void BeginPacket(u64 objectId, u32 command, u16 protocol) = 0;

    // Null when the peer takes little-endian UTF-16 text.
    virtual void put_Converter(I_Converter* converter) = 0;
    virtual I_Converter* get_Converter() const = 0;
    // Whether the peer takes text as bytes rather than UTF-16 units.
    virtual bool get_IsSingleByte() const = 0;

    // A writer of several items restores the count to its start value plus one.
    virtual void put_ItemCount(u16 count) = 0;
    virtual u16 get_ItemCount() const = 0;
    virtual u64 get_ObjectID() const = 0;
    virtual u16 get_Protocol() const = 0;
    virtual u32 get_Command() const = 0;
    virtual I_OStream* get_Stream() const = 0;

    virtual void put_BinaryParam(const void* data, u32 length) = 0;
    virtual void put_BoolParam(bool v) = 0;
    virtual void put_ByteParam(u8 v) = 0;
    virtual void put_CharParam(i8 v) = 0;
    virtual void put_UCharParam(char16_t v) = 0;
    virtual void put_ShortParam(i16 v) = 0;
    virtual void put_UShortParam(u16 v) = 0;
    virtual void put_LongParam(i32 v) = 0;
    virtual void put_ULongParam(u32 v) = 0;
    virtual void put_RemoteIDParam(u64 v) = 0;
    virtual void put_FloatParam(float v) = 0;
    virtual void put_DoubleParam(double v) = 0;
    virtual void put_LLongParam(i64 v) = 0;
    virtual void put_ULLongParam(u64 v) = 0;
    // String items: u32 count; when not 0, a kind byte (1: bytes, 0: UTF-16 units) and the data.
    virtual void put_StringParam(const String& s) = 0;
    virtual void put_CharStrParam(const char* text, i32 length = -1) = 0;
    virtual void put_UCharStrParam(const char16_t* text, i32 length = -1) = 0;
};

// Notes the item count and, on every way out, sets it to the noted value plus one.
class ItemCountGuard {
  public:
    explicit ItemCountGuard(I_PacketSnd* packet)
        : mPacket(packet), mStart(packet ? packet->get_ItemCount() : 0) {}
    ~ItemCountGuard() {
        if (mPacket) mPacket->put_ItemCount(static_cast<u16>(mStart + 1));
    }
    ItemCountGuard(const ItemCountGuard&) = delete;
    ItemCountGuard& operator=(const ItemCountGuard&) = delete;

  private:
    I_PacketSnd* mPacket;
    u16 mStart;
};

}  // namespace brik
