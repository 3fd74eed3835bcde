#include "Nodes/Expressions/NameLists/Name_List.h"

#include "Nodes/Expressions/Base/ENode.h"
#include "Streams/I_Stream.h"

namespace brik {

namespace {

void PutNames(I_OStream& out, const std::vector<String>& names) {
    for (const String& name : names) PutIndentedLine(out, name);
}

}  // namespace

void WriteListTitle(I_OStream& out, const char* title) { PutIndentedLine(out, title); }

void Name_List::Dump(I_OStream& out) const {
    WriteTitle(out);
    out.IndentRight();
    PutNames(out, mNames);
    out.IndentLeft();
}

void IndexColumn_List::Dump(I_OStream& out) const {
    PutIndentedLine(out, "IndexColumn_List and LengthList");
    out.IndentRight();
    PutNames(out, mNames);
    for (const i32 length : mLengths) {
        out.WriteIndent();
        PutDecimal(out, length);
        out.put('\n');
    }
    out.IndentLeft();
}

}  // namespace brik
