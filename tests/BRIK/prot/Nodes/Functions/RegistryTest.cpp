#include <set>
#include <typeinfo>

#include "FunctionTestKit.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_Random.h"

namespace brik {
namespace {

using namespace fntest;

[[maybe_unused]] ::testing::Environment* const gKernel = ::testing::AddGlobalTestEnvironment(new KernelRunning);

// Every name SQL text can call once all function families are in, alias pairs side by side.
const char* const kAllBuiltinNames[] = {
    "value_type", "value_type_str", "mod", "abs", "sign", "sqrt", "square", "pow", "power", "ceil", "ceiling",
    "floor", "round", "trunc", "truncate", "exp", "ln", "log2", "log10", "log", "radians", "pi", "sin", "cos",
    "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "bit_and", "bit_or", "bit_xor", "bit_not", "bit_count",
    "rand_int", "next_int_rand", "rand", "rand_double", "next_double_rand", "last_recid", "last_recid_of_table",
    "last_left_recid_of_link", "last_right_recid_of_link", "current_user_id", "current_user_name", "diagnose_db",
    "version", "databaseversion", "schemaversion", "length", "value_size", "concat", "left", "right", "substr",
    "locate", "insert", "insert_str", "replace", "regex_replace", "reverse", "ltrim", "rtrim", "btrim", "upper",
    "lower", "space", "repeat", "lpad", "rpad", "strspn", "strcspn", "isnormalized", "normalize", "head", "tail",
    "chr", "initcap", "rawtohex", "hex", "greatest", "str_encode", "str_decode", "md5", "murmurhash", "tobin",
    "frombin", "uuid", "binary_length", "binary_left", "format", "get_fields_as_string",
    "get_fields_as_string_include", "get_fields_as_string_exclude", "list_itemcount", "list_nthitem", "sortlist",
    "enum_list", "convert_enum_value_to", "convert_enum_value_from", "rand_string", "next_string_rand",
    "rand_binary", "next_binary_rand", "rand_regexp", "not", "dateadd", "datediff", "dateround", "datetrunc",
    "datetrunc2", "day", "dayofmonth", "month", "quarter", "week", "year", "datepart", "dayofweek", "weekday",
    "dayofyear", "to_days", "from_days", "hour", "minute", "second", "sec_to_time", "time_to_sec", "now",
    "curdate", "current_date", "curtime", "current_time", "dayname", "monthname", "datename", "getdate",
    "gettime", "unix_timestamp", "from_unix_timestamp", "to_utc", "from_utc", "isvalidtimezonename",
    "getcanonicaltimezonename", "rand_date", "next_date_rand", "rand_time", "next_time_rand", "rand_datetime",
    "next_datetime_rand", "load_extension", "sleep", "ifnull", "isnull", "count_linked", "sum_linked",
    "max_linked", "min_linked", "avg_linked", "currval", "currvalglobal", "nextval", "setval", "currdoubleval",
    "currdoublevalglobal", "nextdoubleval", "setdoubleval", "currdateval", "currdatevalglobal", "nextdateval",
    "setdateval", "currtimeval", "currtimevalglobal", "nexttimeval", "settimeval", "currdatetimeval",
    "currdatetimevalglobal", "nextdatetimeval", "setdatetimeval", "currstringval", "currstringvalglobal",
    "nextstringval", "setstringval", "json_length", "json_extract_path", "json_typeof", "json_format",
    "json_insert", "json_set", "json_build_object", "json_build_array", "json_object", "array_to_json",
    "json_to_array", "array_length", "array_append", "array_concat", "array_prepend", "array_position",
    "array_positions", "array_contains", "array_overlap", "array_remove", "array_replace", "array_set",
    "array_to_string", "array_fill"};

// The names of the families built so far: the numeric, bit and random functions, the character,
// substring, search, length and normalisation functions and MOD. Later families add theirs until
// all of the above are in.
const char* const kRegisteredSoFar[] = {
    "value_type", "abs", "sign", "sqrt", "square", "pow", "power", "ceil", "ceiling", "floor", "round", "trunc",
    "truncate", "exp", "ln", "log2", "log10", "log", "radians", "pi", "sin", "cos", "tan", "asin", "acos",
    "atan", "sinh", "cosh", "tanh", "bit_and", "bit_or", "bit_xor", "bit_not", "bit_count", "rand_int",
    "next_int_rand", "rand", "rand_double", "next_double_rand", "value_type_str", "mod", "length", "value_size",
    "concat", "left", "right", "substr", "locate", "insert", "insert_str", "replace", "regex_replace", "reverse",
    "ltrim", "rtrim", "btrim", "upper", "lower", "space", "repeat", "lpad", "rpad", "strspn", "strcspn",
    "isnormalized", "normalize", "head", "tail", "chr", "initcap", "greatest",
    // Arrays, JSON, IFNULL and NOT.
    "array_length", "array_append", "array_concat", "array_prepend", "array_position", "array_positions",
    "array_contains", "array_overlap", "array_remove", "array_replace", "array_set", "array_to_string",
    "array_to_json", "json_to_array", "array_fill", "json_length", "json_extract_path", "json_typeof", "json_format",
    "json_insert", "json_set", "json_build_object", "json_build_array", "json_object", "ifnull", "isnull", "not",
    // Dates and times.
    "dateadd", "datediff", "dateround", "datetrunc", "datetrunc2", "day", "dayofmonth", "month", "quarter", "week",
    "year", "datepart", "dayofweek", "weekday", "dayofyear", "to_days", "from_days", "hour", "minute", "second",
    "sec_to_time", "time_to_sec", "now", "curdate", "current_date", "curtime", "current_time", "dayname",
    "monthname", "datename", "getdate", "gettime", "unix_timestamp", "from_unix_timestamp", "to_utc", "from_utc",
    "isvalidtimezonename", "getcanonicaltimezonename", "rand_date", "next_date_rand", "rand_time", "next_time_rand",
    "rand_datetime", "next_datetime_rand",
    // Binary, hash, format, lists and random text.
    "str_encode", "str_decode", "md5", "murmurhash", "tobin", "frombin", "rawtohex", "hex", "binary_left",
    "binary_length", "uuid", "format", "list_itemcount", "list_nthitem", "sortlist", "enum_list",
    "convert_enum_value_to", "convert_enum_value_from", "rand_string", "next_string_rand", "rand_binary",
    "next_binary_rand", "rand_regexp",
    // Extensions and sleep.
    "load_extension", "sleep",
    // Sequences.
    "currval", "currvalglobal", "nextval", "setval", "currdoubleval", "currdoublevalglobal", "nextdoubleval",
    "setdoubleval", "currdateval", "currdatevalglobal", "nextdateval", "setdateval", "currtimeval",
    "currtimevalglobal", "nexttimeval", "settimeval", "currdatetimeval", "currdatetimevalglobal", "nextdatetimeval",
    "setdatetimeval", "currstringval", "currstringvalglobal", "nextstringval", "setstringval",
    // Link aggregates, record ids, user, versions and diagnose, field lists.
    "count_linked", "sum_linked", "min_linked", "max_linked", "avg_linked", "last_recid", "last_recid_of_table",
    "last_left_recid_of_link", "last_right_recid_of_link", "current_user_id", "current_user_name", "version",
    "databaseversion", "schemaversion", "diagnose_db", "get_fields_as_string", "get_fields_as_string_include",
    "get_fields_as_string_exclude"};

std::set<std::string> RegisteredNames() {
    std::set<std::string> names;
    for (const auto& [key, entry] : GetBuiltinFunctionRegistry()) names.insert(Narrow(key));
    return names;
}

TEST(FunctionRegistry, RegisteredNamesAreBuiltinNamesAndTheFamiliesSoFarAreComplete) {
    const std::set<std::string> all(std::begin(kAllBuiltinNames), std::end(kAllBuiltinNames));
    ASSERT_EQ(all.size(), 209u);
    const std::set<std::string> expected(std::begin(kRegisteredSoFar), std::end(kRegisteredSoFar));
    const std::set<std::string> registered = RegisteredNames();
    for (const std::string& name : registered) EXPECT_TRUE(all.count(name)) << name << " is no built-in name";
    EXPECT_EQ(registered, expected);
}

TEST(FunctionRegistry, FirstRegistrationOfANameStays) {
    FunctionRegistry registry;
    EXPECT_TRUE(RegisterFunc(String("Foo"), [] { return static_cast<ENode_Func*>(new ENode_Func_Abs); }, registry));
    EXPECT_FALSE(RegisterFunc(String("foo"), [] { return static_cast<ENode_Func*>(new ENode_Func_PI); }, registry));
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(Narrow(registry.begin()->first), "foo");
    smart_ptr<ENode_Func> node(CreateFuncNode(String("foo"), registry));
    EXPECT_NE(dynamic_cast<ENode_Func_Abs*>(node.get()), nullptr);
    EXPECT_STREQ(node->get_DisplayName(), "foo");
    // The lookup itself does not lower-case.
    EXPECT_EQ(CreateFuncNode(String("Foo"), registry), nullptr);
}

TEST(FunctionRegistry, NamesResolveInAnyLetterCaseAndQuoteTheRegisteredName) {
    for (const char* spelling : {"ABS", "Abs", "abs"}) {
        smart_ptr<ENode_Func> node = MakeFunction(spelling, Args({Int(-1)}));
        EXPECT_EQ(typeid(*node), typeid(ENode_Func_Abs)) << spelling;
        EXPECT_EQ(node->get_LLong(0), 1) << spelling;
        EXPECT_STREQ(node->get_DisplayName(), "abs");
    }
    try {
        MakeFunction("ABS", Args({Int(1), Int(2)}));
        FAIL() << "two arguments accepted";
    } catch (xMethodError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x9050Du);
        EXPECT_EQ(Narrow(e.get_ErrorString()),
                  "Function \"abs\" - wrong param count. Function requires not more than \"1\" arguments.");
    }
    ExpectMethodError([] { MakeFunction("sqrt", Args({})); }, 0x9050C, "sqrt", "1");
    try {
        MakeFunction("NoSuchFunc", Args({Int(1)}));
        FAIL() << "unknown name resolved";
    } catch (xMethodError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x90511u);
        EXPECT_EQ(Narrow(e.get_ErrorString()), "Function \"NoSuchFunc\" is not found.");
    }
}

TEST(FunctionRegistry, BuiltinHidesADatabaseFunctionOfTheSameName) {
    FunctionRegistry database;
    RegisterFunc(String("abs"), [] { return static_cast<ENode_Func*>(new ENode_Func_PI); }, database);
    RegisterFunc(String("db_pi"), [] { return static_cast<ENode_Func*>(new ENode_Func_PI); }, database);
    EXPECT_EQ(typeid(*MakeFunction("abs", Args({Int(-1)}), &database)), typeid(ENode_Func_Abs));
    EXPECT_EQ(typeid(*MakeFunction("DB_PI", Args({}), &database)), typeid(ENode_Func_PI));
    ExpectMethodError([] { MakeFunction("db_pi", Args({})); }, 0x90511, "db_pi");
}

TEST(FunctionRegistry, AliasesShareOneClass) {
    const std::pair<const char*, const char*> kAliases[] = {{"ceil", "ceiling"},
                                                            {"pow", "power"},
                                                            {"trunc", "truncate"},
                                                            {"rand_int", "next_int_rand"},
                                                            {"rand_double", "next_double_rand"}};
    FunctionRegistry& registry = GetBuiltinFunctionRegistry();
    for (const auto& [name, alias] : kAliases) {
        smart_ptr<ENode_Func> first(CreateFuncNode(String(name), registry));
        smart_ptr<ENode_Func> second(CreateFuncNode(String(alias), registry));
        ASSERT_TRUE(first && second) << name;
        EXPECT_EQ(typeid(*first), typeid(*second)) << name;
    }
    smart_ptr<ENode_Func> trunc(CreateFuncNode(String("truncate"), registry));
    smart_ptr<ENode_Func> round(CreateFuncNode(String("round"), registry));
    EXPECT_TRUE(dynamic_cast<ENode_Func_Round&>(*trunc).get_Truncate());
    EXPECT_FALSE(dynamic_cast<ENode_Func_Round&>(*round).get_Truncate());
}

TEST(FunctionRegistry, ShutDownEmptiesTheRegistryAndStartFillsItAgain) {
    const std::set<std::string> before = RegisteredNames();
    ZeloraShutDown();
    EXPECT_TRUE(GetBuiltinFunctionRegistry().empty());
    ExpectMethodError([] { MakeFunction("abs", Args({Int(1)})); }, 0x90511, "abs");
    ZeloraInit(1048576);
    EXPECT_EQ(RegisteredNames(), before);
    for (const std::string& name : before) {
        smart_ptr<ENode_Func> node(CreateFuncNode(String(name.c_str()), GetBuiltinFunctionRegistry()));
        EXPECT_TRUE(node) << name;
    }
}

TEST(FunctionRegistry, DescriptionsComeFromTheFactories) {
    smart_ptr<ENode_Func> atan(CreateFuncNode(String("atan"), GetBuiltinFunctionRegistry()));
    EXPECT_EQ(Narrow(atan->get_HelpText()), "Returns the arc tangent of X, that is, the value whose tangent is X. ");
    EXPECT_EQ(Narrow(atan->get_CategoryName()), "Trigonometry functions");
    EXPECT_EQ(atan->get_ArgCountWord(), 0x10001u);
    smart_ptr<ENode_Func> rand(CreateFuncNode(String("rand"), GetBuiltinFunctionRegistry()));
    EXPECT_EQ(rand->get_ArgCountWord(), 0x10000u);
    EXPECT_EQ(Narrow(rand->get_ArgumentsText()), "[N]");
    smart_ptr<ENode_Func> bits(CreateFuncNode(String("bit_xor"), GetBuiltinFunctionRegistry()));
    EXPECT_EQ(Narrow(bits->get_CategoryName()), "Bitwise functions");
}

// A table-described name: its entry's texts, and the array category even on a text-result node,
// while JSON names keep the category their node sets.
TEST(FunctionRegistry, TableDescribedNamesKeepTheirCategories) {
    smart_ptr<ENode_Func> join(CreateFuncNode(String("array_to_string"), GetBuiltinFunctionRegistry()));
    EXPECT_EQ(join->get_Category(), static_cast<u32>(kFuncCat_Array));
    EXPECT_EQ(join->get_ArgCountWord(), ArgCountWord(2, 3));
    EXPECT_EQ(Narrow(join->get_ArgumentsText()), "inArray, inDelimiter, inNullString");
    smart_ptr<ENode_Func> length(CreateFuncNode(String("json_length"), GetBuiltinFunctionRegistry()));
    EXPECT_EQ(length->get_Category(), static_cast<u32>(kFuncCat_Json));
    EXPECT_EQ(Narrow(length->get_ArgumentsText()), "inStr");
}

}  // namespace
}  // namespace brik
