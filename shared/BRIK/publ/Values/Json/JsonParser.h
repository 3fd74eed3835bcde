// In-place JSON reader: parses a writable zero-terminated text where it stands into NaN-boxed
// values and list nodes from a zone allocator. No heap allocation per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Base/Types.h"

namespace brik {

class String;

enum JsonTag : u32 {
    JSON_TAG_NUMBER = 0,
    JSON_TAG_STRING = 1,
    JSON_TAG_BOOL = 2,
    JSON_TAG_ARRAY = 3,
    JSON_TAG_OBJECT = 4,
    JSON_TAG_NULL = 0xF
};

struct JsonNode;

class JsonValue {
  public:
    static constexpr u64 kNanMask = 0x7FF8000000000000ull;
    static constexpr u64 kPayloadMask = 0x00007FFFFFFFFFFFull;
    static constexpr int kTagShift = 47;

    JsonValue() : mWord(kNanMask | (u64(JSON_TAG_NULL) << kTagShift)) {}
    JsonValue(JsonTag tag, void* payload)
        : mWord(kNanMask | (u64(tag) << kTagShift) | (reinterpret_cast<std::uintptr_t>(payload) & kPayloadMask)) {}
    explicit JsonValue(double number) { std::memcpy(&mWord, &number, 8); }

    bool isDouble() const { return static_cast<i64>(mWord) <= static_cast<i64>(kNanMask); }
    JsonTag getTag() const {
        return isDouble() ? JSON_TAG_NUMBER : static_cast<JsonTag>((mWord >> kTagShift) & 0xF);
    }
    u64 getPayload() const { return mWord & kPayloadMask; }
    double toNumber() const {
        double d;
        std::memcpy(&d, &mWord, 8);
        return d;
    }
    bool toBool() const { return getPayload() != 0; }
    char* toString() const { return reinterpret_cast<char*>(static_cast<std::uintptr_t>(getPayload())); }
    JsonNode* toNode() const { return reinterpret_cast<JsonNode*>(static_cast<std::uintptr_t>(getPayload())); }
    u64 get_Word() const { return mWord; }

  private:
    u64 mWord;
};

struct JsonNode {
    JsonValue value;
    JsonNode* next;
    char* key;
};

class JsonAllocator {
  public:
    static constexpr std::size_t kZoneSize = 4096;

    JsonAllocator() = default;
    ~JsonAllocator();
    JsonAllocator(const JsonAllocator&) = delete;
    JsonAllocator& operator=(const JsonAllocator&) = delete;

    // Null when the system allocator fails.
    void* allocate(std::size_t size, std::size_t align = 8);
    void deallocate();

  private:
    struct Zone {
        Zone* next;
        char* end;
    };
    Zone* mHead = nullptr;
};

enum JsonParseStatus : int {
    JSON_PARSE_OK = 0,
    JSON_PARSE_BAD_NUMBER = 1,
    JSON_PARSE_BAD_STRING = 2,
    JSON_PARSE_BAD_IDENTIFIER = 3,
    JSON_PARSE_STACK_OVERFLOW = 4,
    JSON_PARSE_STACK_UNDERFLOW = 5,
    JSON_PARSE_MISMATCH_BRACKET = 6,
    JSON_PARSE_UNEXPECTED_CHARACTER = 7,
    JSON_PARSE_UNQUOTED_KEY = 8,
    JSON_PARSE_BREAKING_BAD = 9,
    // Out of memory for a node: not one of the reader's own statuses.
    JSON_PARSE_ALLOCATION_FAILURE = 10
};

JsonParseStatus json_parse(char* text, char** end, JsonValue* value, JsonAllocator& allocator);

// Appends the values of the object's scalar members whose key matches (ignoring case).
bool GetSimpleValue(const JsonValue& object, const String& key, String& out);

}  // namespace brik
