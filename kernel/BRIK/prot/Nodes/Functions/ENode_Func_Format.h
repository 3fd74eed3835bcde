// FORMAT(value [,pattern] [,format_type] [,locale]): a number, date, time or date-time as text through
// the kernel's value formatter (ICU number and date formats); text passes through unchanged.
// The formatter is made at binding when the options are constant; otherwise it is made again whenever
// a record's options differ from those it was made with.
#pragma once

#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

struct I_Localizable;
struct I_ValueFormater;

// The format type of a keyword (case-blind); 0 when none matches.
u32 FormatTypeOfKeyword(const String& keyword);

class ENode_Func_Format : public ENode_Func_String {
  public:
    ENode_Func_Format();
    // A copy starts without the localizable and the formatter.
    ENode_Func_Format(const ENode_Func_Format& other);
    ~ENode_Func_Format() override;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Format(*this)); }

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  private:
    struct Options {
        String pattern;
        u32 type = 1;
        String locale;
        bool operator==(const Options& other) const {
            return type == other.type && pattern == other.pattern && locale == other.locale;
        }
    };

    // The options for a record; an unknown keyword raises 0x0A000 "Unknown format type".
    Options ReadOptions(REC_ID record, i32 maxChars);
    // The formatter for these options, made again only when they changed.
    void UseFormater(const Options& options);

    smart_ptr<I_Localizable> mLocalizable;
    smart_ptr<I_ValueFormater> mFormater;
    // What mFormater was made with.
    Options mMadeWith;
    // Options read once at binding (all constant, or only the value given).
    bool mOptionsFixed = false;
};

void RegisterFormatFunctions(FunctionRegistry& registry);

}  // namespace brik
