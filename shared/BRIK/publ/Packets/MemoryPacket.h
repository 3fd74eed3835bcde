// Packets over a memory buffer: the items of a payload written and read exactly as a
// connection's packets write and read them. Used where no socket is involved (tests,
// local round trips); the socket packets come with the server.
#pragma once

#include <vector>

#include "Base/Types.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"

namespace brik {

class MemoryPacketSnd : public I_PacketSnd {
  public:
    explicit MemoryPacketSnd(I_Converter* converter = nullptr) : mConverter(converter) {}

    void Send() override { mSent = true; }
    void BeginPacket(u64 objectId, u32 command, u16 protocol) override;

    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;

    void put_ItemCount(u16 count) override { mItemCount = count; }
    u16 get_ItemCount() const override { return mItemCount; }
    u64 get_ObjectID() const override { return mObjectId; }
    u16 get_Protocol() const override { return mProtocol; }
    u32 get_Command() const override { return mCommand; }
    I_OStream* get_Stream() const override { return nullptr; }

    void put_BinaryParam(const void* data, u32 length) override;
    void put_BoolParam(bool v) override;
    void put_ByteParam(u8 v) override;
    void put_CharParam(i8 v) override;
    void put_UCharParam(char16_t v) override;
    void put_ShortParam(i16 v) override;
    void put_UShortParam(u16 v) override;
    void put_LongParam(i32 v) override;
    void put_ULongParam(u32 v) override;
    void put_RemoteIDParam(u64 v) override;
    void put_FloatParam(float v) override;
    void put_DoubleParam(double v) override;
    void put_LLongParam(i64 v) override;
    void put_ULLongParam(u64 v) override;
    void put_StringParam(const String& s) override;
    void put_CharStrParam(const char* text, i32 length = -1) override;
    void put_UCharStrParam(const char16_t* text, i32 length = -1) override;

    // The payload written so far (the items, no frame).
    const std::vector<u8>& get_Payload() const { return mPayload; }
    bool get_IsSent() const { return mSent; }

  private:
    void Append(const void* data, u32 n);
    void AppendBigEndian(u64 v, u32 width);
    void PutUnits(const char16_t* units, u32 n);

    std::vector<u8> mPayload;
    I_Converter* mConverter = nullptr;
    u64 mObjectId = 0;
    u32 mCommand = 0xFFFFFFFFu;
    u16 mProtocol = 0;
    u16 mItemCount = 0;
    bool mSent = false;
};

class MemoryPacketRcv : public I_PacketRcv {
  public:
    // Reads a copy of the payload; a read past its end fails with xConnectionError 0x82515.
    MemoryPacketRcv(const u8* payload, u32 length, u16 itemCount = 0, I_Converter* converter = nullptr);
    explicit MemoryPacketRcv(const MemoryPacketSnd& sent);

    u32 get_Length() const override { return static_cast<u32>(mPayload.size()); }
    void SavePosition() override { mSaved = mCursor; }
    void RestorePosition() override { mCursor = mSaved; }
    void Receive() override {}

    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;
    u16 get_ItemCount() const override { return mItemCount; }
    u64 get_ObjectID() const override { return mObjectId; }
    u16 get_Protocol() const override { return mProtocol; }
    u32 get_Command() const override { return mCommand; }

    void get_BinaryParam(void* destination, u32 length) override;
    bool get_BoolParam() override;
    u8 get_ByteParam() override;
    i8 get_CharParam() override;
    char16_t get_UCharParam() override;
    i16 get_ShortParam() override;
    u16 get_UShortParam() override;
    i32 get_LongParam() override;
    u32 get_ULongParam() override;
    u64 get_RemoteIDParam() override;
    float get_FloatParam() override;
    double get_DoubleParam() override;
    i64 get_LLongParam() override;
    u64 get_ULLongParam() override;
    void get_StringParam(String& s) override;
    void get_CharStrParam(char* destination) override;
    void get_UCharStrParam(char16_t* destination) override;
    char16_t* get_NewUCharStrParam() override;
    void get_SingleByteStringParam(String& s) override;
    char* get_NewCharStrParam() override;
    i32 get_ZeroParam() override { return 0; }
    const String& get_EmptyStringParam() override;

    // Bytes not read yet.
    u32 get_Remaining() const { return static_cast<u32>(mPayload.size() - mCursor); }

  private:
    const u8* Take(u32 n);
    // Fails with 0x82515 unless that many bytes are left.
    void Need(u64 bytes) const;
    u64 TakeBigEndian(u32 width);
    // count units of a kind-0 item into destination (count units of room).
    void TakeUnits(char16_t* destination, u32 count);

    std::vector<u8> mPayload;
    std::size_t mCursor = 0;
    std::size_t mSaved = 0;
    I_Converter* mConverter = nullptr;
    u64 mObjectId = 0;
    u32 mCommand = 0xFFFFFFFFu;
    u16 mProtocol = 0;
    u16 mItemCount = 0;
};

}  // namespace brik
