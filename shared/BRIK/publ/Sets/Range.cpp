#include "Sets/Range.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Strings/String.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

smart_ptr<I_Value const> CopyOf(const smart_ptr<I_Value const>& v) {
    return v ? smart_ptr<I_Value const>(v->Clone(true)) : nullptr;
}

// Order of two ends on one side (side +1: left ends, -1: right ends). Left ends: unbounded first;
// by value; at equal values an included end first. Right ends: unbounded last; by value; at equal
// values an excluded end first.
int CompareEnds(const smart_ptr<I_Value const>& av, bool ai, const smart_ptr<I_Value const>& bv, bool bi, int side) {
    if (!av || !bv) return side * ((av ? 1 : 0) - (bv ? 1 : 0));
    int c = av->Compare(*bv);
    if (c != 0) return c < 0 ? -1 : 1;
    if (ai == bi) return 0;
    return ai ? -side : side;
}

int CompareLeftEnds(const Range& a, const Range& b) {
    return CompareEnds(a.get_LeftValue(), a.get_IsLeftIncluded(), b.get_LeftValue(), b.get_IsLeftIncluded(), 1);
}

int CompareRightEnds(const Range& a, const Range& b) {
    return CompareEnds(a.get_RightValue(), a.get_IsRightIncluded(), b.get_RightValue(), b.get_IsRightIncluded(), -1);
}

bool EndsEqual(const smart_ptr<I_Value const>& a, bool ai, const smart_ptr<I_Value const>& b, bool bi) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    return a->Compare(*b) == 0 && ai == bi;
}

void AppendText(std::u16string& out, const smart_ptr<I_Value const>& v, const char16_t* none) {
    if (!v) {
        out += none;
        return;
    }
    String s = v->get_String();
    out.append(s.c_str(), static_cast<size_t>(s.length()));
}

}  // namespace

Range::Range(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right, bool rightIncluded)
    : mLeft(CopyOf(left)), mRight(CopyOf(right)), mLeftIncluded(leftIncluded), mRightIncluded(rightIncluded) {}

Range::~Range() {
    mRight = nullptr;
    mLeft = nullptr;
}

Range* MakeNewRange(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right,
                    bool rightIncluded) {
    return new Range(leftIncluded, std::move(left), std::move(right), rightIncluded);
}

void Range::put_LeftValue(smart_ptr<I_Value const> value) { mLeft = CopyOf(value); }
void Range::put_RightValue(smart_ptr<I_Value const> value) { mRight = CopyOf(value); }

bool Range::get_IsEmpty() const { return !mLeft && !mRight && mLeftIncluded && mRightIncluded; }

u32 Range::get_Type() const {
    if (mLeft) return mLeft->get_Type();
    if (mRight) return mRight->get_Type();
    return 0;
}

smart_ptr<Range> Range::ConvertToType(u32 type) const {
    auto convert = [type](const smart_ptr<I_Value const>& v) -> smart_ptr<I_Value const> {
        if (!v) return nullptr;
        smart_ptr<I_Value> c = ConvertValue(*v, type);
        if (!c) throw xTypeError(xTypeError::kDefaultCode, "Range::ConvertToType", std::to_string(type));
        return c;
    };
    return smart_ptr<Range>(new Range(mLeftIncluded, convert(mLeft), convert(mRight), mRightIncluded));
}

bool Range::PassesLeft(const I_Value* v) const {
    if (!mLeft) return true;
    if (!v) return false;
    int c = mLeft->Compare(*v);
    return c < 0 || (c == 0 && mLeftIncluded);
}

bool Range::PassesRight(const I_Value* v) const {
    if (!mRight) return true;
    if (!v) return false;
    int c = mRight->Compare(*v);
    return c > 0 || (c == 0 && mRightIncluded);
}

bool Range::DoesInclude(smart_ptr<I_Value const> v) const { return PassesLeft(v.get()) && PassesRight(v.get()); }

bool Range::DoesInclude(smart_ptr<Range const> other) const {
    if (!other) return false;
    return PassesLeft(other->mLeft.get()) && PassesRight(other->mRight.get());
}

bool Range::IsLessThan(smart_ptr<Range const> other) const {
    if (!other) return false;
    return PassesLeft(other->mLeft.get());
}

bool Range::IsEqual(smart_ptr<Range const> other) const {
    if (!other) return false;
    return EndsEqual(mLeft, mLeftIncluded, other->mLeft, other->mLeftIncluded) &&
           EndsEqual(mRight, mRightIncluded, other->mRight, other->mRightIncluded);
}

String Range::get_String() const {
    std::u16string text;
    text += mLeftIncluded ? u'[' : u'(';
    AppendText(text, mLeft, u"-inf");
    text += u", ";
    AppendText(text, mRight, u"+inf");
    text += mRightIncluded ? u']' : u')';
    return String(text.c_str(), static_cast<int>(text.size()));
}

bool Range::Invariant() const {
    if (!mLeft && !mRight) return mLeftIncluded == mRightIncluded;
    if (!mLeft) return !mLeftIncluded;
    if (!mRight) return !mRightIncluded;
    if (mLeft->get_IsRemote()) return true;
    if (mLeft->get_Type() != mRight->get_Type()) return false;
    int c = mLeft->Compare(*mRight);
    if (c > 0) return false;
    return c < 0 || mLeftIncluded == mRightIncluded;
}

// ---- algebra

void SwapRanges(smart_ptr<Range const>* a, smart_ptr<Range const>* b) {
    if (!a || !b || !*a || !*b) return;
    if (CompareLeftEnds(**b, **a) <= 0) std::swap(*a, *b);
}

namespace {
// b's left end against a's right end by value (<0, 0, >0); below when either end is unbounded.
int StartAgainstEnd(const Range& b, const Range& a) {
    smart_ptr<I_Value const> bl = b.get_LeftValue();
    smart_ptr<I_Value const> ar = a.get_RightValue();
    return bl && ar ? bl->Compare(*ar) : -1;
}
}  // namespace

smart_ptr<Range> DoIntersection(smart_ptr<Range const> a, smart_ptr<Range const> b) {
    if (!a || !b) return nullptr;
    SwapRanges(&a, &b);
    int c = StartAgainstEnd(*b, *a);
    if (c > 0 || (c == 0 && (!b->get_IsLeftIncluded() || !a->get_IsRightIncluded()))) return nullptr;
    const Range& right = CompareRightEnds(*a, *b) <= 0 ? *a : *b;
    return smart_ptr<Range>(new Range(b->get_IsLeftIncluded(), b->get_LeftValue(), right.get_RightValue(),
                                      right.get_IsRightIncluded()));
}

smart_ptr<Range> DoUnion(smart_ptr<Range const> a, smart_ptr<Range const> b) {
    if (!a || !b) return nullptr;
    SwapRanges(&a, &b);
    int c = StartAgainstEnd(*b, *a);
    if (c > 0 || (c == 0 && !b->get_IsLeftIncluded() && !a->get_IsRightIncluded())) return nullptr;
    const Range& right = CompareRightEnds(*a, *b) >= 0 ? *a : *b;
    return smart_ptr<Range>(new Range(a->get_IsLeftIncluded(), a->get_LeftValue(), right.get_RightValue(),
                                      right.get_IsRightIncluded()));
}

namespace {

template <class Op>
smart_ptr<RangeList> ScanList(smart_ptr<Range const> r, smart_ptr<RangeList> list, u32* scanStart, Op op,
                              smart_ptr<RangeList> result) {
    if (!r || !list) return result;
    u32 pos = scanStart && *scanStart ? *scanStart : 1;
    const u32 count = list->get_Count();
    bool hit = false;
    u32 lastHit = 0;
    for (u32 i = pos; i <= count; ++i) {
        smart_ptr<Range> x = op(r, smart_ptr<Range const>((*list)[i - 1]));
        if (x) {
            if (!result) result = new RangeList(10);
            result->AddItem(x.get());
            hit = true;
            lastHit = i;
        } else if (hit) {
            break;
        }
    }
    if (scanStart && hit) *scanStart = lastHit;
    return result;
}

template <class Op>
smart_ptr<RangeList> ScanLists(smart_ptr<RangeList> a, smart_ptr<RangeList> b, Op op) {
    if (!a || !b) return nullptr;
    smart_ptr<RangeList> result;
    u32 start = 1;
    for (u32 i = 0; i < a->get_Count(); ++i)
        result = ScanList(smart_ptr<Range const>((*a)[i]), b, &start, op, result);
    return result;
}

smart_ptr<Range> Intersect2(smart_ptr<Range const> a, smart_ptr<Range const> b) { return DoIntersection(a, b); }
smart_ptr<Range> Unite2(smart_ptr<Range const> a, smart_ptr<Range const> b) { return DoUnion(a, b); }

}  // namespace

smart_ptr<RangeList> DoIntersection(smart_ptr<Range const> r, smart_ptr<RangeList> list, u32* scanStart) {
    return ScanList(std::move(r), std::move(list), scanStart, Intersect2, nullptr);
}

smart_ptr<RangeList> DoUnion(smart_ptr<Range const> r, smart_ptr<RangeList> list, u32* scanStart) {
    return ScanList(std::move(r), std::move(list), scanStart, Unite2, nullptr);
}

smart_ptr<RangeList> DoIntersection(smart_ptr<RangeList> a, smart_ptr<RangeList> b) {
    return ScanLists(std::move(a), std::move(b), Intersect2);
}

smart_ptr<RangeList> DoUnion(smart_ptr<RangeList> a, smart_ptr<RangeList> b) {
    return ScanLists(std::move(a), std::move(b), Unite2);
}

}  // namespace brik
