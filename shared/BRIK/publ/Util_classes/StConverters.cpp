#include "Util_classes/StConverters.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Localization/Localization.h"

namespace brik {

namespace {

// ICU converters keep conversion state and must not be used by two threads at once, so the shared
// UTF-8 converter hands each call to a converter owned by the calling thread.
class PerThreadConverter final : public I_Converter {
  public:
    explicit PerThreadConverter(const char* encoding) : mEncoding(encoding) {}

    const String& get_Name() override { return Current()->get_Name(); }
    bool get_IsByteEncoding() const override { return Current()->get_IsByteEncoding(); }
    i32 get_Type() const override { return Current()->get_Type(); }
    u8 get_MaxBytesPerUnit() const override { return Current()->get_MaxBytesPerUnit(); }
    i32 FromUTF16(char* destination, i32 capacity, const char16_t* source, i32 length,
                  i32& error) override {
        return Current()->FromUTF16(destination, capacity, source, length, error);
    }
    void ToUTF16Step(char16_t*& target, const char16_t* targetEnd, const char*& source,
                     const char* sourceEnd, bool flush, i32& error) override {
        Current()->ToUTF16Step(target, targetEnd, source, sourceEnd, flush, error);
    }
    i32 ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length,
                i32& error) override {
        return Current()->ToUTF16(destination, capacity, source, length, error);
    }

  private:
    // One process-wide instance of this class exists, so one thread slot is enough.
    I_Converter* Current() const {
        if (!tConverter) {
            tConverter = CreateConverter(mEncoding.c_str());
            // Deletes the thread's converter when the thread ends.
            thread_local ThreadConverterCleaner tCleaner;
            (void)tCleaner;
        }
        return tConverter;
    }

    struct ThreadConverterCleaner {
        ~ThreadConverterCleaner() {
            delete tConverter;
            tConverter = nullptr;
        }
    };

    // A plain pointer stays usable until the thread is gone, even after the cleaner has run.
    static thread_local I_Converter* tConverter;

    std::string mEncoding;
};

thread_local I_Converter* PerThreadConverter::tConverter = nullptr;

// Never destroyed: callers may keep the pointer until the process ends.
std::atomic<PerThreadConverter*> gUtf8Converter{nullptr};
std::mutex gUtf8ConverterMutex;

[[noreturn]] void ThrowConversionFailure(const char* function, u32 line) {
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, function, line, static_cast<const char*>(nullptr));
}

i32 MeasureUnits(const char16_t* text) {
    std::size_t n = std::char_traits<char16_t>::length(text);
    if (n > static_cast<std::size_t>(std::numeric_limits<i32>::max() - 1))
        ThrowConversionFailure("brik::StFromUTF16::ConvertUsingInternalBuffer", __LINE__);
    return static_cast<i32>(n);
}

i32 MeasureBytes(const char* text) {
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(std::numeric_limits<i32>::max() - 1))
        ThrowConversionFailure("brik::StToUTF16::ConvertUsingInternalBuffer", __LINE__);
    return static_cast<i32>(n);
}

}  // namespace

I_Converter* GetConverter_UTF8() {
    PerThreadConverter* converter = gUtf8Converter.load(std::memory_order_acquire);
    if (converter) return converter;
    std::lock_guard<std::mutex> guard(gUtf8ConverterMutex);
    converter = gUtf8Converter.load(std::memory_order_relaxed);
    if (!converter) {
        converter = new PerThreadConverter("UTF8");
        gUtf8Converter.store(converter, std::memory_order_release);
    }
    return converter;
}

// ---------------------------------------------------------------------------------------------
// ConverterBase

ConverterBase::ConverterBase(const char* encoding) {
    if (encoding) {
        mConverter = CreateConverter(encoding);
        mOwnsConverter = true;
    } else {
        I_Converter* io = nullptr;
        {
            smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
            if (sys) io = sys->get_IOConverter();
        }
        if (io) {
            mConverter = io;
        } else {
            // A system I/O encoding of UTF-16 has no converter object: its bytes are UTF-16 units.
            mConverter = CreateConverter("UTF-16LE");
            mOwnsConverter = true;
        }
    }
    if (mConverter) mMaxBytesPerUnit = mConverter->get_MaxBytesPerUnit();
}

ConverterBase::ConverterBase(I_Converter* converter) : mConverter(converter) {
    if (mConverter) mMaxBytesPerUnit = mConverter->get_MaxBytesPerUnit();
}

ConverterBase::~ConverterBase() {
    if (mOwnsConverter) delete mConverter;
}

// ---------------------------------------------------------------------------------------------
// StFromUTF16

StFromUTF16::StFromUTF16(const char16_t* text, i32 length, const char* encoding)
    : ConverterBase(encoding) {
    ConvertUsingInternalBuffer(text, length);
}

StFromUTF16::StFromUTF16(const char16_t* text, i32 length, I_Converter* converter)
    : ConverterBase(converter) {
    ConvertUsingInternalBuffer(text, length);
}

StFromUTF16::StFromUTF16(const char16_t* first, const char16_t* last, const char* encoding)
    : ConverterBase(encoding) {
    Convert(first, last);
}

StFromUTF16::StFromUTF16(const char16_t* first, const char16_t* last, I_Converter* converter)
    : ConverterBase(converter) {
    Convert(first, last);
}

StFromUTF16::StFromUTF16(I_Converter* converter) : ConverterBase(converter) {}

StFromUTF16::~StFromUTF16() { FreeResult(); }

void StFromUTF16::FreeResult() {
    if (mResult != mLocal) delete[] mResult;
    mResult = nullptr;
    mLength = 0;
}

void StFromUTF16::Convert(const char16_t* text, i32 length) {
    FreeResult();
    ConvertUsingInternalBuffer(text, length);
}

void StFromUTF16::Convert(const char16_t* first, const char16_t* last) {
    FreeResult();
    if (!first) return;
    if (!last || last < first) ThrowConversionFailure("brik::StFromUTF16::Convert", __LINE__);
    std::ptrdiff_t n = last - first;
    if (n > std::numeric_limits<i32>::max() - 1)
        ThrowConversionFailure("brik::StFromUTF16::Convert", __LINE__);
    ConvertUsingInternalBuffer(first, static_cast<i32>(n));
}

char* StFromUTF16::c_str_move() {
    if (!mResult || mResult == mLocal) return nullptr;
    char* result = mResult;
    mResult = nullptr;
    mLength = 0;
    return result;
}

void StFromUTF16::AllocateInternalBufferFor(i64 size) {
    if (size < 0 || size > std::numeric_limits<i32>::max())
        ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "brik::StFromUTF16::AllocateInternalBufferFor",
                           __LINE__, static_cast<const char*>(nullptr));
    FreeResult();
    mResult = size <= LOCAL_LEN ? mLocal : new char[static_cast<std::size_t>(size)];
}

void StFromUTF16::ConvertUsingInternalBuffer(const char16_t* text, i32 length) {
    if (!text) return;
    if (!mConverter)
        ThrowConversionFailure("brik::StFromUTF16::ConvertUsingInternalBuffer", __LINE__);
    if (length < 0) length = MeasureUnits(text);
    i64 capacity = static_cast<i64>(length) + 1;
    try {
        AllocateInternalBufferFor(capacity);
        for (;;) {
            i32 error = 0;
            i32 pos =
                mConverter->FromUTF16(mResult, static_cast<i32>(capacity), text, length, error);
            if (error <= 0 && pos >= 0 && pos < capacity) {
                mLength = pos;
                mResult[pos] = 0;
                return;
            }
            if (error > 0 && error != kConverterBufferOverflow)
                ThrowConversionFailure("brik::StFromUTF16::ConvertUsingInternalBuffer", __LINE__);
            i64 next = pos >= capacity ? static_cast<i64>(pos)
                                       : capacity * (mMaxBytesPerUnit ? mMaxBytesPerUnit : 1);
            next += 1;
            // Always make progress, whatever the converter reports.
            if (next <= capacity) next = capacity * 2;
            capacity = next;
            AllocateInternalBufferFor(capacity);
        }
    } catch (...) {
        FreeResult();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// StToUTF16

StToUTF16::StToUTF16(u32, const char* encoding) : ConverterBase(encoding) {}

StToUTF16::StToUTF16(u32, I_Converter* converter) : ConverterBase(converter) {}

StToUTF16::StToUTF16(const char* text, i32 length, const char* encoding) : ConverterBase(encoding) {
    ConvertUsingInternalBuffer(text, length);
}

StToUTF16::StToUTF16(const char* text, i32 length, I_Converter* converter)
    : ConverterBase(converter) {
    ConvertUsingInternalBuffer(text, length);
}

StToUTF16::StToUTF16(const char* first, const char* last, const char* encoding)
    : ConverterBase(encoding) {
    if (first && (!last || last < first || last - first > std::numeric_limits<i32>::max() - 1))
        ThrowConversionFailure("brik::StToUTF16::StToUTF16", __LINE__);
    ConvertUsingInternalBuffer(first, first ? static_cast<i32>(last - first) : 0);
}

StToUTF16::StToUTF16(const char* first, const char* last, I_Converter* converter)
    : ConverterBase(converter) {
    if (first && (!last || last < first || last - first > std::numeric_limits<i32>::max() - 1))
        ThrowConversionFailure("brik::StToUTF16::StToUTF16", __LINE__);
    ConvertUsingInternalBuffer(first, first ? static_cast<i32>(last - first) : 0);
}

StToUTF16::~StToUTF16() { FreeResult(); }

void StToUTF16::FreeResult() {
    if (mResult != mLocal) delete[] mResult;
    mResult = nullptr;
    mLength = 0;
}

void StToUTF16::Convert(const char* text, i32 length) {
    FreeResult();
    ConvertUsingInternalBuffer(text, length);
}

void StToUTF16::ConvertUsingInternalBuffer(const char* text, i32 length) {
    if (!text) return;
    if (!mConverter)
        ThrowConversionFailure("brik::StToUTF16::ConvertUsingInternalBuffer", __LINE__);
    if (length < 0) length = MeasureBytes(text);
    i64 capacity = static_cast<i64>(length) + 1;
    try {
        mResult = capacity <= LOCAL_LEN ? mLocal : new char16_t[static_cast<std::size_t>(capacity)];
        for (;;) {
            i32 error = 0;
            i32 pos = mConverter->ToUTF16(mResult, static_cast<i32>(capacity), text, length, error);
            // A result that fills the buffer exactly has no terminator yet: grow by one unit.
            if (error <= 0 && pos >= 0 && pos < capacity) {
                mLength = pos;
                mResult[pos] = 0;
                return;
            }
            if (error > 0 && error != kConverterBufferOverflow)
                ThrowConversionFailure("brik::StToUTF16::ConvertUsingInternalBuffer", __LINE__);
            i64 next = static_cast<i64>(pos) + 1;
            if (next <= capacity) next = capacity + 1;
            if (next > std::numeric_limits<i32>::max())
                ThrowConversionFailure("brik::StToUTF16::ConvertUsingInternalBuffer", __LINE__);
            if (mResult != mLocal) delete[] mResult;
            mResult = nullptr;
            capacity = next;
            mResult =
                capacity <= LOCAL_LEN ? mLocal : new char16_t[static_cast<std::size_t>(capacity)];
        }
    } catch (...) {
        FreeResult();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Views

StU2W::StU2W(const char16_t* text, i32 length)
    : mText(text), mLength(length < 0 && text ? MeasureUnits(text) : (text ? length : 0)) {}

StW2U::StW2U(const char16_t* text, i32 length)
    : mText(text), mLength(length < 0 && text ? MeasureUnits(text) : (text ? length : 0)) {}

}  // namespace brik
