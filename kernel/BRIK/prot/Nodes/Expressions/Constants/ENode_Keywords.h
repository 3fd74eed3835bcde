// The keyword constants of value expressions. CURRENT_USER answers the login name of the client
// that runs the statement, read on every call; USER, SESSION_USER, SYSTEM_USER, VALUE and
// DEFAULT are markers that other nodes recognise by class or tag and that read like NULL.
#pragma once

#include "Nodes/Expressions/Constants/ENode_Const.h"

namespace brik {

class ENode_Current_User : public ENode_Const {
  public:
    ENode_Current_User() : ENode_Const(kNode_IntConst) {}
    ENode_Current_User(const ENode_Current_User& other) = default;

    smart_ptr<I_Node> Clone() const override;
    // Stable: one statement run sees one client.
    i32 get_Level() override;
    // Outside a server request (no client handler): xConnectionError 0x82521.
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    void DumpValue(I_OStream& out) const override;
};

#define BRIK_KEYWORD_CONST_CLASS(Name, Word)                                                     \
    class Name : public ENode_Const {                                                            \
      public:                                                                                    \
        Name() : ENode_Const(kNode_General) {}                                                   \
        Name(const Name& other) = default;                                                       \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); }  \
        void DumpValue(I_OStream& out) const override { PutConstLine(out, String(Word)); }       \
    };

BRIK_KEYWORD_CONST_CLASS(ENode_User, "User")
BRIK_KEYWORD_CONST_CLASS(ENode_Session_User, "Session_User")
BRIK_KEYWORD_CONST_CLASS(ENode_System_User, "System_User")
BRIK_KEYWORD_CONST_CLASS(ENode_Value, "Value")

#undef BRIK_KEYWORD_CONST_CLASS

// DEFAULT: where it stands, a column's default value is put.
class ENode_Default : public ENode_Const {
  public:
    ENode_Default() : ENode_Const(kNode_General) {}
    ENode_Default(const ENode_Default& other) = default;

    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Default(*this)); }
    i32 get_SpecialTag() override { return kTag_Default; }
    void DumpValue(I_OStream& out) const override { PutConstLine(out, String("Default")); }
};

}  // namespace brik
