// Plain lists of names that statements carry: columns, tables, links, views, properties, INTO
// variables, the error names of a handler, the columns and prefix lengths of an index. They take
// part in dumps and cloning like any node; the statement builder appends to them directly.
#pragma once

#include <vector>

#include "Nodes/Expressions/Base/Node.h"
#include "Strings/String.h"

namespace brik {

class Name_List : public Node {
  public:
    // The title line, then each non-empty name one level deeper (empty ones keep their place).
    void Dump(I_OStream& out) const override;
    virtual void WriteTitle(I_OStream& out) const = 0;

    std::vector<String> mNames;

  protected:
    Name_List() = default;
    Name_List(const Name_List& other) : I_Unknown(), Node(other), mNames(other.mNames) {}
};

#define BRIK_NAME_LIST_CLASS(Name, Title)                                                   \
    class Name : public Name_List {                                                         \
      public:                                                                               \
        Name() = default;                                                                   \
        Name(const Name& other) = default;                                                  \
        smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Name(*this)); } \
        void WriteTitle(I_OStream& out) const override { WriteListTitle(out, Title); }      \
    };

void WriteListTitle(I_OStream& out, const char* title);

BRIK_NAME_LIST_CLASS(ColumnName_List, "FieldName_List")
BRIK_NAME_LIST_CLASS(TableName_List, "TableName_List")
BRIK_NAME_LIST_CLASS(LinkName_List, "LinkName_List")
BRIK_NAME_LIST_CLASS(VariableName_List, "VariableName_List")
BRIK_NAME_LIST_CLASS(ViewName_List, "ViewName_List")
BRIK_NAME_LIST_CLASS(PropertyName_List, "Property_List")

#undef BRIK_NAME_LIST_CLASS

// The error names and codes of an exception handler; the dump shows the names only.
class ErrorCodeName_List : public Name_List {
  public:
    ErrorCodeName_List() = default;
    ErrorCodeName_List(const ErrorCodeName_List& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ErrorCodeName_List(*this)); }
    void WriteTitle(I_OStream& out) const override { WriteListTitle(out, "ErrorCode_List"); }

    // Parallel to mNames.
    std::vector<u32> mCodes;
};

// The columns of an index with their prefix lengths.
class IndexColumn_List : public Node {
  public:
    IndexColumn_List() = default;
    IndexColumn_List(const IndexColumn_List& other)
        : I_Unknown(), Node(other), mLengths(other.mLengths), mNames(other.mNames) {}

    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new IndexColumn_List(*this)); }
    // The title, the non-empty names, then every length (signed), one level deeper.
    void Dump(I_OStream& out) const override;

    std::vector<i32> mLengths;
    std::vector<String> mNames;
};

}  // namespace brik
