#include <gtest/gtest.h>

#include <string>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Keywords.h"
#include "Services/Errors/ErrorTexts.h"

namespace brik::constants_test {
namespace keyword_constants {

using KeywordConstants = ConstantsTest;

TEST_F(KeywordConstants, CurrentUserNeedsAServedClient) {
    ClearCurrentClientContext();
    smart_ptr<ENode_Current_User> user(new ENode_Current_User());
    try {
        user->get_String(0, -1);
        FAIL() << "no error in local mode";
    } catch (const xConnectionError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x82521u);
        EXPECT_EQ(U(e.get_Param(1)), u"CURRENT USER");
        const char16_t* params[] = {e.get_Param(1).c_str(), nullptr, nullptr, nullptr};
        EXPECT_EQ(U(FormatErrorMessageForLanguage(e.get_ErrorCode(), params, 1)),
                  u"Operation '\"CURRENT USER\"' is not allowed for local-mode.");
    }
    char16_t buffer[8] = {};
    EXPECT_EQ(CodeOf([&] { user->get_String(0, buffer, 7); }), 0x82521u);

    smart_ptr<TestClientHandler> alice(new TestClientHandler("alice"));
    {
        ServedClient served(alice.get(), nullptr);
        EXPECT_EQ(U(user->get_String(0, -1)), u"alice");
        EXPECT_EQ(U(user->get_String(0, 3)), u"ali");
        EXPECT_EQ(user->get_String(0, buffer, 2), buffer + 2);
        EXPECT_EQ(std::u16string(buffer), u"al");
    }
    EXPECT_EQ(user->get_Level(), kStable);
    EXPECT_EQ(user->get_Kind(), kNode_IntConst);
    EXPECT_EQ(DumpOf(*user), u"Current_User\n");
}

TEST_F(KeywordConstants, MarkersReadLikeNull) {
    struct Case {
        smart_ptr<ENode_Const> node;
        i32 tag;
        const char16_t* dump;
    };
    const Case cases[] = {
        {smart_ptr<ENode_Const>(new ENode_User()), kTag_None, u"User\n"},
        {smart_ptr<ENode_Const>(new ENode_Session_User()), kTag_None, u"Session_User\n"},
        {smart_ptr<ENode_Const>(new ENode_System_User()), kTag_None, u"System_User\n"},
        {smart_ptr<ENode_Const>(new ENode_Value()), kTag_None, u"Value\n"},
        {smart_ptr<ENode_Const>(new ENode_Default()), kTag_Default, u"Default\n"},
        {smart_ptr<ENode_Const>(new ENode_Current_User()), kTag_None, u"Current_User\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(String(c.dump)).size());
        EXPECT_EQ(c.node->get_SpecialTag(), c.tag);
        EXPECT_EQ(DumpOf(*c.node), c.dump);
        smart_ptr<I_ENode> clone = static_cast<I_ENode*>(c.node.get())->Clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(DumpOf(*clone), c.dump);
        if (c.node->get_Kind() == kNode_IntConst) continue;
        EXPECT_EQ(c.node->get_Level(), kConst);
        EXPECT_EQ(c.node->get_String(0, -1).length(), 0);
        EXPECT_EQ(c.node->get_Long(0), 0);
        EXPECT_TRUE(c.node->get_IsNull());
        EXPECT_FALSE(c.node->get_Value());
    }
}

}  // namespace keyword_constants
}  // namespace brik::constants_test
