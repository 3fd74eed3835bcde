// A table's self-check: its header against the record map, its fields, links, field and compound
// indexes, constraints and full-text indexes. With a stream every check reports; without one the
// checks run silently and stop at the first problem.
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Core/Index_Imp.h"
#include "Locks/GlobalEngineLocker.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Seams/TableChecks.h"
#include "Services/Seams/TableFtsUpkeep.h"
#include "Sets/BitSet.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Streams/Streams.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

void Put(I_OStream* stream, const std::string& text) { stream->put(text.c_str(), -1); }
void Put(I_OStream* stream, const String& text) { stream->put(text.c_str(), -1); }


void Finish(const smart_ptr<Node_Explain>& step, const char* action) {
    if (!step) return;
    step->mEndTime = ExplainNow();
    step->mAction = String(action);
}

// The index a field holds now (none when it has none or it was dropped for a rebuild).
I_Index* FieldIndexOf(Field_Imp* field) {
    if (!field->get_Indexed()) return nullptr;
    auto* storage = dynamic_cast<FldStorage*>(field->get_FldStorage());
    return storage ? storage->get_Index() : nullptr;
}

void WarnNoKey(I_OStream* stream, const char* what, const String& name) {
    if (!stream) return;
    String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted ");
    text.append(what);
    text.append(" \"");
    text.append(name);
    text.append("\".\n");
    Put(stream, text);
}

}  // namespace

bool Table::Diagnose(smart_ptr<I_Location> location, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseToFile(std::move(location), level, nullptr);
}

bool Table::Diagnose(I_OStream* stream, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseToStream(stream, level, nullptr);
}

bool Table::DiagnoseToFile(smart_ptr<I_Location> location, u32 level, Node_Explain* explain) {
    if (!location) return DiagnoseToStream(nullptr, level, explain);
    smart_ptr<I_File> file = CreateOrOpenTextFile(location);
    smart_ptr<I_IStream> text(CreateTextStreamOnFile(file));
    auto* stream = QueryInterfaceAs<I_OStream>(text.get(), iid::I_OStream);
    bool result = false;
    try {
        result = DiagnoseToStream(stream, level, explain);
    } catch (...) {
        file->Close();
        throw;
    }
    file->Close();
    return result;
}

bool Table::DiagnoseToStream(I_OStream* stream, u32 level, Node_Explain* explain) {
    // Result tables (indirect and join storages report that kind) have nothing of their own to check.
    if (!mStorage || mStorage->get_TableKind() == kTblResultTable) return true;
    smart_ptr<Node_Explain> step = StartStep(explain, String("Table"), mName);
    bool result = true;
    {
        String title("Table: ");
        title.append(mName);
        DiagnoseSection section(stream, static_cast<i32>(level), 2, title);
        if (!get_IsKeyReady()) {
            WarnNoKey(stream, "table", mName);
        } else {
            result = DiagnoseHeader(stream, level, explain);
            if (result || stream) {
                for (u16 i = 1; i <= get_FieldCount(); ++i) {
                    auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i));
                    if (!field) continue;
                    result = field->DiagnoseToStream(stream, level) && result;
                    if (!result && !stream) break;
                }
            }
            if (result || stream) result = DiagnoseLinks(stream, level) && result;
            if (result || stream) result = DiagnoseIndexes(stream, level, explain) && result;
            if (!mConstraints.empty() && level == 4 && stream) {
                for (const smart_ptr<I_Constraint>& constraint : mConstraints) {
                    if (!result) break;
                    result = constraint->Diagnose(stream, 4, explain);
                }
            }
        }
        section.put_Verdict(result ? 1 : 0);
    }
    Finish(step, "Diagnose");
    return result;
}

bool Table::DiagnoseHeader(I_OStream* stream, u32 level, Node_Explain*) {
    if (!mStorage) return true;
    bool result = true;
    const u32 c = get_RecordCount();
    const u32 p = get_PhysicalRecordCount();
    if (p < c) {
        if (stream)
            Put(stream, "Error in TableHeader. Must be RecCount <= physicalRecordCount.\n But we have RecCount = " +
                            std::to_string(c) + " and physicalRecordCount = " + std::to_string(p) + "\n\n");
        result = false;
        if (!stream) return false;
    }
    (void)level;
    result = mStorage->Diagnose(stream) && result;
    if (!result && !stream) return false;
    smart_ptr<I_Set> all = SelectAllRecords();
    const u32 g = all ? all->get_Count() : 0;
    if (c != g) {
        if (stream)
            Put(stream, "Error. RecCount in TableHeaders must be equal to BitMap.RecCount.\nBut we have RecCount = " +
                            std::to_string(c) + " and BitMap.RecCount = " + std::to_string(g) + "\n\n");
        result = false;
    }
    return result;
}

bool Table::DiagnoseLinks(I_OStream* stream, u32 level) {
    bool result = true;
    for (u16 i = 1; i <= get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = get_Link(i);
        if (!link) continue;
        const I_Table* self = this;
        if (link->get_Table(1).get() == self || link->get_Table(2).get() == self) continue;
        result = false;
        if (!stream) return false;
        if (level >= 3) {
            String text("Link ");
            text.append(link->get_LinkName());
            text.append(" registered to this table but should not.\n");
            Put(stream, text);
        }
    }
    return result;
}

bool Table::DiagnoseFieldIndex(Field_Imp* field, u32 n, I_OStream* stream, u32 level, Node_Explain* explain) {
    I_Index* index = FieldIndexOf(field);
    if (!index) return true;
    String stepName("Table.Field.Index");
    smart_ptr<Node_Explain> step = StartStep(explain, stepName, field->get_Name());
    bool result = true;
    const bool unique = index->get_IsUnique();
    // A fault found: true when the walk ends here, there being nothing (or no detail) to report.
    auto stopsAt = [&](u32 detailLevel) {
        result = false;
        if (stream && level >= detailLevel) return false;
        Finish(step, "Diagnose");
        return true;
    };
    auto fieldText = [&](const std::string& rest) {
        String text("Field: ");
        text.append(field->get_Name());
        text.append(rest.c_str());
        return text;
    };
    const u32 e = index->get_RecordCount();
    if (e != n) {
        if (stopsAt(2)) return false;
        String text = fieldText(". Index record count (" + std::to_string(e) + ") differ from field one (" + std::to_string(n) + ").\n");
        if (unique) text.append("Attention! It could be result of field unique violation.\n");
        Put(stream, text);
    }
    if (n != 0) {
        Range whole;
        smart_ptr<I_RowSet> held = index->FindAsBitSet(&whole, get_PhysicalRecordCount());
        smart_ptr<I_Set> indexed = held ? held->get_Set() : nullptr;
        const u32 m = indexed ? indexed->get_Count() : 0;
        smart_ptr<I_Set> values;
        if (field->get_Nullable()) {
            smart_ptr<I_RowSet> notNulls = field->FindNotNulls(nullptr, 0);
            values = notNulls ? notNulls->get_Set() : nullptr;
        } else {
            values = SelectAllRecords();
        }
        const u32 o = values ? values->get_Count() : 0;
        if (m < o) {
            if (stopsAt(4)) return false;
            String text = fieldText(". Index have " + std::to_string(o - m) + " missing records. Reindex to fix this.\n");
            std::string ids;
            smart_ptr<I_Set> missing = indexed ? values->Difference(smart_ptr<I_Set const>(indexed.get())) : values->Clone(true);
            smart_ptr<I_SetIterator> it = missing ? missing->MakeNewIterator() : nullptr;
            if (it && it->First()) {
                do ids += std::to_string(**it) + " ";
                while (it->Next());
            }
            ids += "\n";
            text.append(ids.c_str());
            if (unique) text.append("Check the data to be really unique if reindex does not fix this.\n");
            Put(stream, text);
        } else if (o < m) {
            if (stopsAt(4)) return false;
            Put(stream, fieldText(". Index have " + std::to_string(m - o) + " phantom records.\n"));
        }
    }
    Finish(step, "Diagnose");
    return result;
}

bool Table::DiagnoseIndexes(I_OStream* stream, u32 level, Node_Explain* explain) {
    const u32 n = get_RecordCount();
    bool result = true;
    for (u16 i = 1; i <= get_FieldCount(); ++i) {
        auto* field = dynamic_cast<Field_Imp*>(FindFieldByIndex(i));
        if (!field) continue;
        if (!field->get_IsKeyReady()) {
            WarnNoKey(stream, "field", field->get_Name());
            continue;
        }
        result = DiagnoseFieldIndex(field, n, stream, level, explain) && result;
        if (!result && !stream) return false;
    }
    result = DiagnoseCompoundIndexes(stream, level, explain) && result;
    if (!result && !stream) return false;
    result = DiagnoseTableFtsIndexes(this, stream, level, explain) && result;
    return result;
}

bool Table::DiagnoseCompoundIndexes(I_OStream* stream, u32 level, Node_Explain* explain) {
    if (mCompoundIndexes.empty()) return true;
    const u32 n = get_RecordCount();
    bool result = true;
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes) {
        String stepName("Table.CompoundIndex");
        smart_ptr<Node_Explain> step = StartStep(explain, stepName, index->get_Name());
        Field_Imp* locked = nullptr;
        for (u16 f = 1; f <= index->get_FieldCount(); ++f) {
            auto* field = dynamic_cast<Field_Imp*>(index->get_Field(f));
            if (field && !field->get_IsKeyReady()) locked = field;
        }
        if (locked) {
            WarnNoKey(stream, "field", locked->get_Name());
            continue;
        }
        bool right = true;
        if (stream) {
            String text("==========> CompoundIndex: ");
            text.append(index->get_Name());
            text.append("\n");
            Put(stream, text);
        }
        right = index->Diagnose(stream, level);
        const u32 d = index->get_RecordCount();
        if (d != n) {
            right = false;
            if (stream && level >= 2) {
                String text("Compound Index: ");
                text.append(index->get_Name());
                text.append((". Index record count (" + std::to_string(d) + ") differ from table one (" + std::to_string(n) + ").\n").c_str());
                if (index->get_IsUnique()) {
                    text.append("Attention! It could be result of data unique violation.\nCheck the data in ");
                    for (u16 f = 1; f <= index->get_FieldCount(); ++f) {
                        if (f > 1) text.append(", ");
                        if (I_FieldEx* field = index->get_Field(f)) text.append(field->get_Name());
                    }
                    text.append(" to be really unique if reindex does not fix this.\n");
                }
                Put(stream, text);
            }
        }
        if (stream) {
            String text(right ? "All right! " : "Problems found! ");
            text.append("( CompoundIndex: ");
            text.append(index->get_Name());
            text.append(" )\n\n");
            Put(stream, text);
        }
        Finish(step, "Diagnose");
        result = result && right;
        if (!result && !stream) return false;
    }
    return result;
}

namespace {

bool RunCheckOfTable(I_Table* table, ETableCheck check) {
    auto* kernelTable = dynamic_cast<Table*>(table);
    if (!kernelTable) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table checks");
    switch (check) {
        case ETableCheck::kHeaderAgainstBitmap: return kernelTable->DiagnoseHeader();
        case ETableCheck::kLinks: return kernelTable->DiagnoseLinks();
        case ETableCheck::kIndexesAgainstRecords: return kernelTable->DiagnoseIndexes();
    }
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Table checks");
}

}  // namespace

void InstallTableChecks() { SetTableChecks(&RunCheckOfTable); }

}  // namespace brik
