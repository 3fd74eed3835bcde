#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ValueTestSupport.h"
#include "Values/Json/JsonParser.h"

namespace brik::test {
namespace {

struct Parsed {
    std::vector<char> buffer;
    JsonAllocator allocator;
    JsonValue value;
    char* end = nullptr;
    JsonParseStatus status = JSON_PARSE_OK;
    explicit Parsed(const std::string& text) : buffer(text.begin(), text.end()) {
        buffer.push_back(0);
        status = json_parse(buffer.data(), &end, &value, allocator);
    }
};

TEST(JsonParser, StatusCodes) {
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        {"", 9},          {"   ", 9},        {std::string(33, '['), 4}, {"]", 5},
        {"[}", 6},        {"{1:2}", 8},      {"1.2.3", 1},              {"+1", 7},
        {"tru", 3},       {"nullx", 3},      {"[,1]", 7},               {"[1 2]", 0},
        {"[1,2,]", 0},    {"-.5", 0},        {"1e", 0},                 {"[1", 9},
        {"\"abc", 0},     {"\"a\\q\"", 2},   {"\"a\"b", 2},             {"-x", 1},
    };
    for (const Case& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(p.status, c.status) << c.text;
    }
}

TEST(JsonParser, NumbersAndLists) {
    Parsed neg("-.5");
    ASSERT_EQ(neg.status, 0);
    EXPECT_TRUE(neg.value.isDouble());
    EXPECT_DOUBLE_EQ(neg.value.toNumber(), -0.5);
    Parsed e("1e");
    EXPECT_DOUBLE_EQ(e.value.toNumber(), 1.0);
    Parsed big("2.5E3");
    EXPECT_DOUBLE_EQ(big.value.toNumber(), 2500.0);

    Parsed arr("[1 2]");
    ASSERT_EQ(arr.value.getTag(), JSON_TAG_ARRAY);
    JsonNode* n = arr.value.toNode();
    ASSERT_NE(n, nullptr);
    EXPECT_DOUBLE_EQ(n->value.toNumber(), 1.0);
    ASSERT_NE(n->next, nullptr);
    EXPECT_DOUBLE_EQ(n->next->value.toNumber(), 2.0);
    EXPECT_EQ(n->next->next, nullptr);

    Parsed two("1 2");
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(*two.end, ' ');
}

TEST(JsonParser, StringEscapesDecodeInPlace) {
    Parsed p("\"\\u00e9\\n\\uD83D\"");
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.value.getTag(), JSON_TAG_STRING);
    std::string s = p.value.toString();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(static_cast<u8>(s[0]), 0xC3);
    EXPECT_EQ(static_cast<u8>(s[1]), 0xA9);
    EXPECT_EQ(s[2], '\n');
    EXPECT_EQ(static_cast<u8>(s[3]), 0xED);
}

TEST(JsonParser, LiteralsAndEmptyContainers) {
    Parsed t("true");
    EXPECT_EQ(t.value.getTag(), JSON_TAG_BOOL);
    EXPECT_TRUE(t.value.toBool());
    Parsed n("null");
    EXPECT_EQ(n.value.getTag(), JSON_TAG_NULL);
    EXPECT_EQ(n.value.get_Word(), 0x7FFF800000000000ull);
    Parsed o("{}");
    EXPECT_EQ(o.value.getTag(), JSON_TAG_OBJECT);
    EXPECT_EQ(o.value.getPayload(), 0u);
}

TEST(JsonParser, GetSimpleValue) {
    Parsed p("{\"Name\":\"x\",\"n\":2,\"arr\":[1],\"name\":true}");
    ASSERT_EQ(p.status, 0);
    String out(u"", 0);
    EXPECT_TRUE(GetSimpleValue(p.value, String(u"NAME", -1), out));
    EXPECT_EQ(U(out), u"xtrue");
    String other(u"", 0);
    EXPECT_FALSE(GetSimpleValue(p.value, String(u"arr", -1), other));
    Parsed empty("{}");
    EXPECT_FALSE(GetSimpleValue(empty.value, String(u"a", -1), other));
}

TEST(JsonParser, AllocatorServesManyAndLargeBlocks) {
    JsonAllocator a;
    void* first = a.allocate(16, 8);
    void* second = a.allocate(16, 8);
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 16);
    void* big = a.allocate(10000, 8);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 8, 0u);
    void* third = a.allocate(16, 8);
    EXPECT_EQ(static_cast<char*>(third) - static_cast<char*>(second), 16);
    // A long document spans several zones.
    std::string text = "[";
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + ",";
    text += "0]";
    Parsed p(text);
    EXPECT_EQ(p.status, 0);
}

}  // namespace
}  // namespace brik::test
