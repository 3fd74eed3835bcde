#include "Nodes/Functions/ENode_Func_RandRegExp.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Services/Strings/SystemText.h"

namespace brik {

namespace {

using GeneratorPtr = smart_ptr<I_Generator>;
using GeneratorList = std::vector<GeneratorPtr>;

// Far above the text limit, far below overflow of a sum of many.
constexpr u64 kLengthCap = 1ull << 40;

u64 CappedProduct(u64 a, u64 b) {
    if (a == 0 || b == 0) return 0;
    return a > kLengthCap / b ? kLengthCap : std::min(a * b, kLengthCap);
}

#define BRIK_GENERATOR_CLASS(Name)                        \
    BRIK_REFCOUNTED()                                     \
    BRIK_INTERFACE_TABLE_BEGIN(Name)                      \
    BRIK_INTERFACE(I_Generator, ::brik::iid::I_Generator) \
    BRIK_INTERFACE_TABLE_END()

class ConstGenerator final : public I_Generator {
    BRIK_GENERATOR_CLASS(ConstGenerator)

  public:
    explicit ConstGenerator(std::string text) : mText(std::move(text)) {}
    void Generate(std::string& out, u32) const override { out += mText; }
    u64 get_MaxLength() const override { return mText.size(); }

  private:
    std::string mText;
};

class CharAlternativeGenerator final : public I_Generator {
    BRIK_GENERATOR_CLASS(CharAlternativeGenerator)

  public:
    // Never empty: the parser makes one only for a class with members.
    explicit CharAlternativeGenerator(std::string characters) : mCharacters(std::move(characters)) {
        ZINVARIANT(!mCharacters.empty(), "42: a character class has members");
    }
    void Generate(std::string& out, u32 value) const override { out += mCharacters[value % mCharacters.size()]; }
    u64 get_MaxLength() const override { return 1; }

  private:
    std::string mCharacters;
};

class RepetitionsGenerator final : public I_Generator {
    BRIK_GENERATOR_CLASS(RepetitionsGenerator)

  public:
    // 0 <= min <= max: the parser refuses any other count.
    RepetitionsGenerator(i32 min, i32 max, GeneratorPtr inner) : mMin(min), mMax(max), mInner(std::move(inner)) {}
    void Generate(std::string& out, u32 value) const override {
        // The remainder takes the sign of the choice read as signed (a negative one repeats fewer).
        const i64 span = static_cast<i64>(mMax) - mMin + 1;
        const i64 count = mMin + static_cast<i64>(static_cast<i32>(value)) % span;
        // An inner part that writes nothing needs no turns, however many are asked.
        if (count <= 0 || mInner->get_MaxLength() == 0) return;
        for (i64 i = 0; i < count; ++i) mInner->Generate(out, value);
    }
    u64 get_MaxLength() const override { return CappedProduct(mInner->get_MaxLength(), static_cast<u64>(mMax)); }

  private:
    i32 mMin;
    i32 mMax;
    GeneratorPtr mInner;
};

class SeriesOfGeneratorsGenerator final : public I_Generator {
    BRIK_GENERATOR_CLASS(SeriesOfGeneratorsGenerator)

  public:
    explicit SeriesOfGeneratorsGenerator(GeneratorList items) : mItems(std::move(items)) {}
    void Generate(std::string& out, u32 value) const override {
        for (const GeneratorPtr& item : mItems) item->Generate(out, value);
    }
    u64 get_MaxLength() const override {
        u64 sum = 0;
        for (const GeneratorPtr& item : mItems) sum = std::min(sum + item->get_MaxLength(), kLengthCap);
        return sum;
    }

  private:
    GeneratorList mItems;
};

class AlternativeOfGeneratorsGenerator final : public I_Generator {
    BRIK_GENERATOR_CLASS(AlternativeOfGeneratorsGenerator)

  public:
    explicit AlternativeOfGeneratorsGenerator(GeneratorList items) : mItems(std::move(items)) {
        ZINVARIANT(!mItems.empty(), "42: an alternative has a branch");
    }
    void Generate(std::string& out, u32 value) const override { mItems[value % mItems.size()]->Generate(out, value); }
    u64 get_MaxLength() const override {
        u64 most = 0;
        for (const GeneratorPtr& item : mItems) most = std::max(most, item->get_MaxLength());
        return most;
    }

  private:
    GeneratorList mItems;
};

#undef BRIK_GENERATOR_CLASS

// Thrown inside the parser for any malformed pattern.
struct Malformed {};

// One parse. States: 0 text, groups and alternatives; 1 a class; 2 a count; 3 after a backslash.
class GeneratorTreeBuilder {
  public:
    void Feed(int c) {
        switch (mState) {
            case 0: Normal(c); break;
            case 1: Class(c); break;
            case 2: Count(c); break;
            default: Escape(c); break;
        }
    }

    // The root after the end marker; a pattern that did not end in the text state is malformed.
    GeneratorPtr Root() const {
        if (!mEnded || mState != 0 || !mSaved.empty() || mLists.size() != 1 || mLists.back().size() != 1)
            throw Malformed();
        return mLists.back().back();
    }

  private:
    void Push(int state) {
        mSaved.push_back(mState);
        mState = state;
    }
    void Pop() {
        if (mSaved.empty()) throw Malformed();
        mState = mSaved.back();
        mSaved.pop_back();
    }
    GeneratorList& Last() { return mLists.back(); }
    void FlushLiteral() {
        if (mBuffer.empty()) return;
        Last().push_back(GeneratorPtr(new ConstGenerator(mBuffer)));
        mBuffer.clear();
    }
    void FlushClass() {
        if (mBuffer.empty()) return;
        Last().push_back(GeneratorPtr(new CharAlternativeGenerator(mBuffer)));
        mBuffer.clear();
    }
    GeneratorPtr CloseSequence() {
        GeneratorPtr series(new SeriesOfGeneratorsGenerator(std::move(Last())));
        Last().clear();
        return series;
    }
    GeneratorPtr CloseAlternatives() {
        GeneratorPtr alternative(new AlternativeOfGeneratorsGenerator(std::move(Last())));
        Last().clear();
        return alternative;
    }

    void Normal(int c) {
        switch (c) {
            case '(':
                FlushLiteral();
                Push(0);
                mLists.emplace_back();
                mLists.emplace_back();
                break;
            case ')': {
                // A group needs its "(": the lists of the group and of the pattern.
                if (mLists.size() < 4 || mSaved.empty()) throw Malformed();
                FlushLiteral();
                GeneratorPtr series = CloseSequence();
                mLists.pop_back();
                Last().push_back(std::move(series));
                GeneratorPtr alternative = CloseAlternatives();
                mLists.pop_back();
                Last().push_back(std::move(alternative));
                Pop();
                break;
            }
            case '|': {
                FlushLiteral();
                GeneratorPtr series = CloseSequence();
                mLists[mLists.size() - 2].push_back(std::move(series));
                break;
            }
            case '[':
                FlushLiteral();
                Push(1);
                break;
            case '{':
                FlushLiteral();
                Push(2);
                break;
            case '\\':
                Push(3);
                break;
            case -1: {
                FlushLiteral();
                GeneratorPtr series = CloseSequence();
                mLists.pop_back();
                Last().push_back(std::move(series));
                GeneratorPtr alternative = CloseAlternatives();
                Last().push_back(std::move(alternative));
                mEnded = true;
                break;
            }
            default:
                mBuffer += static_cast<char>(c);
                break;
        }
    }

    void Class(int c) {
        if (c == -1) {
            FlushClass();
        } else if (c == '-') {
            mRangePending = true;
        } else if (c == '\\') {
            Push(3);
        } else if (c == ']') {
            Pop();
            FlushClass();
        } else if (mRangePending) {
            mRangePending = false;
            // Bytes from 0x80 compare as negative: a range into them collects nothing.
            const int from = mBuffer.empty() ? 0 : static_cast<signed char>(mBuffer.back());
            for (int ch = from + 1; ch <= c && from < c; ++ch) mBuffer += static_cast<char>(ch);
        } else {
            mBuffer += static_cast<char>(c);
        }
    }

    void Count(int c) {
        if (c >= '0' && c <= '9') {
            mBuffer += static_cast<char>(c);
            return;
        }
        i64 number = 0;
        for (char digit : mBuffer) {
            number = number * 10 + (digit - '0');
            // Counts beyond 32 bits are refused below; stop growing well before overflow.
            if (number > std::numeric_limits<i32>::max()) number = static_cast<i64>(std::numeric_limits<i32>::max()) + 1;
        }
        mBuffer.clear();
        mCounts.push_back(number);
        if (c != '}') return;
        if (mCounts.size() == 1) mCounts.push_back(mCounts[0]);
        const i64 min = mCounts[0];
        const i64 max = mCounts[1];
        mCounts.clear();
        // A count needs a generator before it, and max >= min within 32 bits.
        if (Last().empty() || max < min || max > std::numeric_limits<i32>::max()) throw Malformed();
        GeneratorPtr inner = Last().back();
        Last().pop_back();
        Last().push_back(GeneratorPtr(new RepetitionsGenerator(static_cast<i32>(min), static_cast<i32>(max), inner)));
        Pop();
    }

    void Escape(int c) {
        // The end marker here is a trailing backslash: the pattern never ends in the text state.
        if (c == -1) throw Malformed();
        mBuffer += static_cast<char>(c);
        Pop();
    }

    int mState = 0;
    std::vector<int> mSaved;
    std::vector<GeneratorList> mLists = std::vector<GeneratorList>(2);
    std::string mBuffer;
    std::vector<i64> mCounts;
    bool mRangePending = false;
    bool mEnded = false;
};

}  // namespace

smart_ptr<I_Generator> ParseGeneratorPattern(const std::string& pattern, const std::string& displayName) {
    try {
        GeneratorTreeBuilder builder;
        for (char byte : pattern) {
            // 0xFF would read as the end marker.
            if (static_cast<u8>(byte) == 0xFF) throw Malformed();
            builder.Feed(static_cast<signed char>(byte));
        }
        builder.Feed(-1);
        GeneratorPtr root = builder.Root();
        if (root->get_MaxLength() > kMaxBuiltTextUnits) throw Malformed();
        return root;
    } catch (const Malformed&) {
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, displayName, std::string("1"));
    }
}

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String() {
    Describe(*this, "RAND_REGEXP", ArgCountWord(1, 2), "inPattern [, inRandValue]",
             "Returns the random string following inPatern. inRandValue is used instead of internal random value if "
             "mentioned.");
}

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String(const ENode_Func_Rand_RegExp_String& other)
    : I_Unknown(), ENode_Func_String(other) {}

smart_ptr<I_ENode> ENode_Func_Rand_RegExp_String::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mParsedAtBinding = false;
    if (Arg(0)->get_Level() == kConst) {
        ParsePattern(0);
        mParsedAtBinding = true;
    }
    return nullptr;
}

void ENode_Func_Rand_RegExp_String::ParsePattern(REC_ID record) {
    if (mParsedAtBinding) return;
    I_ENode* node = Arg(0);
    const String pattern = node->get_String(record, -1);
    mPatternIsNull = node->get_IsNull();
    if (mPatternIsNull) return;
    const std::string bytes =
        pattern.isEmpty() ? std::string() : internal::EncodeUnits(pattern.c_str(), pattern.length(), nullptr);
    mRoot = ParseGeneratorPattern(bytes, mDisplayName);
}

String ENode_Func_Rand_RegExp_String::get_String(REC_ID record, i32 maxChars) {
    ParsePattern(record);
    mIsNull = mPatternIsNull || !mRoot;
    if (mIsNull) return String();
    // The caller's number, else the C library's (never seeded here).
    const u32 number = mArgCount == 2 ? static_cast<u32>(Arg(1)->get_Long(record)) : static_cast<u32>(std::rand());
    std::string bytes;
    mRoot->Generate(bytes, number);
    String text(bytes.data(), static_cast<int>(bytes.size()));
    // A limit of 0 or -1 means none.
    if (maxChars > 0 && maxChars < text.length()) return CutText(std::move(text), maxChars);
    return text;
}

u32 ENode_Func_Rand_RegExp_String::CalcStringLength(REC_ID record) {
    ParsePattern(record);
    if (mPatternIsNull || !mRoot) return 0;
    return static_cast<u32>(std::min<u64>(mRoot->get_MaxLength(), kMaxBuiltTextUnits));
}

void RegisterRandRegExpFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("rand_regexp"), [] { return static_cast<ENode_Func*>(new ENode_Func_Rand_RegExp_String); },
                 registry);
}

}  // namespace brik
