#include "Values/Json/JsonParser.h"

#include <cstdlib>
#include <new>

#include "Strings/String.h"

namespace brik {

namespace {

enum : u8 { kSpace = 1, kDelim = 2, kSign = 4, kDigit = 8, kHex = 16 };

struct CharClasses {
    u8 table[256] = {};
    CharClasses() {
        for (char c : {'\t', '\n', '\v', '\f', '\r', ' '}) table[static_cast<unsigned char>(c)] |= kSpace;
        for (char c : {',', ':', ']', '}'}) table[static_cast<unsigned char>(c)] |= kDelim;
        table[0] |= kDelim;
        table[static_cast<unsigned char>('+')] |= kSign;
        table[static_cast<unsigned char>('-')] |= kSign;
        for (int c = '0'; c <= '9'; ++c) table[c] |= kDigit;
        for (int c = 'A'; c <= 'F'; ++c) table[c] |= kHex;
        for (int c = 'a'; c <= 'f'; ++c) table[c] |= kHex;
    }
};
const CharClasses gClasses;

inline bool IsSpace(char c) { return gClasses.table[static_cast<unsigned char>(c)] & kSpace; }
inline bool IsDigit(char c) { return gClasses.table[static_cast<unsigned char>(c)] & kDigit; }
inline bool IsHexDigit(char c) { return gClasses.table[static_cast<unsigned char>(c)] & (kDigit | kHex); }
inline bool EndsToken(char c) { return gClasses.table[static_cast<unsigned char>(c)] & (kSpace | kDelim); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Fills the list of an open container: circular while open (tail->next is the head).
JsonNode* InsertAfter(JsonNode* tail, JsonNode* node) {
    if (!tail) {
        node->next = node;
        return node;
    }
    node->next = tail->next;
    tail->next = node;
    return node;
}

JsonValue CloseList(JsonTag tag, JsonNode* tail) {
    if (!tail) return JsonValue(tag, nullptr);
    JsonNode* head = tail->next;
    tail->next = nullptr;
    return JsonValue(tag, head);
}

double Pow10(int exponent) {
    double base = exponent < 0 ? 0.1 : 10.0;
    unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    double result = 1.0;
    while (n) {
        if (n & 1) result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

}  // namespace

JsonAllocator::~JsonAllocator() { deallocate(); }

void JsonAllocator::deallocate() {
    while (mHead) {
        Zone* next = mHead->next;
        std::free(mHead);
        mHead = next;
    }
}

void* JsonAllocator::allocate(std::size_t size, std::size_t align) {
    if (align == 0) align = 1;
    if (mHead) {
        std::uintptr_t used = reinterpret_cast<std::uintptr_t>(mHead->end);
        std::uintptr_t aligned = (used + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
        std::uintptr_t limit = reinterpret_cast<std::uintptr_t>(mHead) + kZoneSize;
        if (aligned + size <= limit) {
            mHead->end = reinterpret_cast<char*>(aligned + size);
            return reinterpret_cast<void*>(aligned);
        }
    }
    std::size_t zoneSize = size + align + sizeof(Zone);
    if (zoneSize < kZoneSize) zoneSize = kZoneSize;
    Zone* zone = static_cast<Zone*>(std::malloc(zoneSize));
    if (!zone) return nullptr;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(zone) + sizeof(Zone);
    std::uintptr_t block = (start + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    zone->end = reinterpret_cast<char*>(block + size);
    if (zoneSize > kZoneSize && mHead) {
        // A big block gets a zone of its own behind the head, which keeps serving small ones.
        zone->next = mHead->next;
        mHead->next = zone;
    } else {
        zone->next = mHead;
        mHead = zone;
    }
    return reinterpret_cast<void*>(block);
}

JsonParseStatus json_parse(char* s, char** endptr, JsonValue* value, JsonAllocator& allocator) {
    constexpr int kStackSize = 32;
    JsonNode* tails[kStackSize];
    JsonTag tags[kStackSize];
    char* keys[kStackSize];
    bool hasKey[kStackSize];
    int pos = -1;
    bool separator = true;
    JsonValue o;

    *endptr = s;
    if (!*s) return JSON_PARSE_BREAKING_BAD;

    while (*s) {
        while (IsSpace(*s)) ++s;
        *endptr = s;
        if (!*s) break;
        char c = *s++;
        switch (c) {
            case '"': {
                char* start = s;
                char* out = s;
                bool closed = false;
                for (;;) {
                    char ch = *s;
                    if (ch == 0) break;  // the text ends inside the string: it ends there
                    ++s;
                    if (ch == '"') {
                        closed = true;
                        break;
                    }
                    if (ch != '\\') {
                        *out++ = ch;
                        continue;
                    }
                    char esc = *s;
                    switch (esc) {
                        case '"':
                        case '/':
                        case '\\': *out++ = esc; ++s; break;
                        case 'b': *out++ = '\b'; ++s; break;
                        case 'f': *out++ = '\f'; ++s; break;
                        case 'n': *out++ = '\n'; ++s; break;
                        case 'r': *out++ = '\r'; ++s; break;
                        case 't': *out++ = '\t'; ++s; break;
                        case 'u': {
                            ++s;
                            unsigned cp = 0;
                            for (int i = 0; i < 4; ++i) {
                                if (!IsHexDigit(*s)) {
                                    *endptr = s;
                                    return JSON_PARSE_BAD_STRING;
                                }
                                cp = cp * 16 + static_cast<unsigned>(HexValue(*s++));
                            }
                            if (cp < 0x80) {
                                *out++ = static_cast<char>(cp);
                            } else if (cp < 0x800) {
                                *out++ = static_cast<char>(0xC0 | (cp >> 6));
                                *out++ = static_cast<char>(0x80 | (cp & 0x3F));
                            } else {
                                *out++ = static_cast<char>(0xE0 | (cp >> 12));
                                *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                                *out++ = static_cast<char>(0x80 | (cp & 0x3F));
                            }
                            break;
                        }
                        default: *endptr = s; return JSON_PARSE_BAD_STRING;
                    }
                }
                // Decoding never outruns reading, so the zero always fits where decoding stopped.
                *out = 0;
                if (closed && !EndsToken(*s)) {
                    *endptr = s;
                    return JSON_PARSE_BAD_STRING;
                }
                o = JsonValue(JSON_TAG_STRING, start);
                break;
            }
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                bool negative = c == '-';
                char* p = negative ? s : s - 1;
                if (negative && !IsDigit(*p) && *p != '.') {
                    *endptr = p;
                    return JSON_PARSE_BAD_NUMBER;
                }
                double number = 0;
                while (IsDigit(*p)) number = number * 10 + (*p++ - '0');
                if (*p == '.') {
                    ++p;
                    double factor = 1;
                    while (IsDigit(*p)) {
                        factor *= 0.1;
                        number += (*p++ - '0') * factor;
                    }
                }
                if (*p == 'e' || *p == 'E') {
                    ++p;
                    bool negExp = false;
                    if (*p == '+' || *p == '-') negExp = *p++ == '-';
                    int exponent = 0;
                    while (IsDigit(*p)) {
                        if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
                        ++p;
                    }
                    number *= Pow10(negExp ? -exponent : exponent);
                }
                if (negative) number = -number;
                if (!EndsToken(*p)) {
                    *endptr = p;
                    return JSON_PARSE_BAD_NUMBER;
                }
                s = p;
                o = JsonValue(number);
                break;
            }
            case 't':
            case 'f':
            case 'n': {
                const char* word = c == 't' ? "rue" : (c == 'f' ? "alse" : "ull");
                std::size_t n = std::strlen(word);
                if (std::strncmp(s, word, n) != 0 || !EndsToken(s[n])) return JSON_PARSE_BAD_IDENTIFIER;
                s += n;
                if (c == 'n')
                    o = JsonValue();
                else
                    o = JsonValue(JSON_TAG_BOOL, reinterpret_cast<void*>(static_cast<std::uintptr_t>(c == 't')));
                break;
            }
            case '[':
            case '{':
                if (++pos == kStackSize) return JSON_PARSE_STACK_OVERFLOW;
                tails[pos] = nullptr;
                tags[pos] = c == '[' ? JSON_TAG_ARRAY : JSON_TAG_OBJECT;
                keys[pos] = nullptr;
                hasKey[pos] = false;
                continue;
            case ']':
            case '}':
                if (pos == -1) return JSON_PARSE_STACK_UNDERFLOW;
                if (tags[pos] != (c == ']' ? JSON_TAG_ARRAY : JSON_TAG_OBJECT)) return JSON_PARSE_MISMATCH_BRACKET;
                o = CloseList(tags[pos], tails[pos]);
                --pos;
                break;
            case ',':
                if (separator || (pos >= 0 && tags[pos] == JSON_TAG_OBJECT && hasKey[pos]))
                    return JSON_PARSE_UNEXPECTED_CHARACTER;
                separator = true;
                continue;
            case ':':
                if (separator || pos < 0 || tags[pos] != JSON_TAG_OBJECT || !hasKey[pos])
                    return JSON_PARSE_UNEXPECTED_CHARACTER;
                separator = true;
                continue;
            default: return JSON_PARSE_UNEXPECTED_CHARACTER;
        }

        separator = false;
        if (pos == -1) {
            *endptr = s;
            *value = o;
            return JSON_PARSE_OK;
        }
        if (tags[pos] == JSON_TAG_OBJECT) {
            if (!hasKey[pos]) {
                if (o.getTag() != JSON_TAG_STRING) return JSON_PARSE_UNQUOTED_KEY;
                keys[pos] = o.toString();
                hasKey[pos] = true;
                continue;
            }
            JsonNode* node = static_cast<JsonNode*>(allocator.allocate(sizeof(JsonNode), alignof(JsonNode)));
            if (!node) return JSON_PARSE_ALLOCATION_FAILURE;
            node->value = o;
            node->key = keys[pos];
            tails[pos] = InsertAfter(tails[pos], node);
            keys[pos] = nullptr;
            hasKey[pos] = false;
        } else {
            // Array elements carry no key field.
            JsonNode* node = static_cast<JsonNode*>(allocator.allocate(sizeof(JsonValue) + sizeof(JsonNode*), alignof(JsonNode)));
            if (!node) return JSON_PARSE_ALLOCATION_FAILURE;
            node->value = o;
            tails[pos] = InsertAfter(tails[pos], node);
        }
        if (!*s) {
            *endptr = s;
            return JSON_PARSE_BREAKING_BAD;
        }
    }
    return JSON_PARSE_BREAKING_BAD;
}

bool GetSimpleValue(const JsonValue& object, const String& key, String& out) {
    if (object.getPayload() == 0 || object.getTag() != JSON_TAG_OBJECT) return false;
    bool answer = false;
    for (JsonNode* node = object.toNode(); node; node = node->next) {
        String name(node->key ? node->key : "", -1);
        if (name.caseCompare(key) != 0) continue;
        answer = true;
        switch (node->value.getTag()) {
            case JSON_TAG_NUMBER: out.addDouble(node->value.toNumber()); break;
            case JSON_TAG_STRING: out.append(node->value.toString(), -1); break;
            case JSON_TAG_BOOL: out.append(node->value.toBool() ? u"true" : u"false", -1); break;
            default: answer = false; break;
        }
    }
    return answer;
}

}  // namespace brik
