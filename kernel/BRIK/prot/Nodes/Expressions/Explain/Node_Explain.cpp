#include "Nodes/Expressions/Explain/Node_Explain.h"

#include "Locks/NamedLocks.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Services/Logs/KernelLogs.h"
#include "Streams/Streams.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

namespace {

void PutText(I_OStream& out, const String& text) { out.put(text.c_str(), text.length()); }

constexpr const char* kPoolFrame = "===================================================";

}  // namespace

Node_Explain::Node_Explain(const Node_Explain& other)
    : I_Unknown(),
      Node(other),
      mFor(other.mFor),
      mObject(other.mObject),
      mAction(other.mAction),
      mStartTime(other.mStartTime),
      mEndTime(other.mEndTime),
      mUsesIndex(other.mUsesIndex),
      mRowsToScan(other.mRowsToScan),
      mRows(other.mRows),
      mShowRows(other.mShowRows),
      mShowUsesIndex(other.mShowUsesIndex),
      mShowRowsToScan(other.mShowRowsToScan) {}

smart_ptr<Node_Explain> Node_Explain::AddChild() {
    smart_ptr<Node_Explain> step(new Node_Explain());
    mSteps.push_back(step);
    return step;
}

void Node_Explain::Dump(I_OStream& out) const {
    out.WriteIndent();
    if (mFor.length() != 0) {
        out.put("FOR ", -1);
        PutText(out, mFor);
        out.put(" ", -1);
    }
    if (mObject.length() != 0) {
        out.put("[", -1);
        PutText(out, mObject);
        out.put("] ", -1);
    }
    if (mAction.length() != 0) {
        out.put(" DO ", -1);
        PutText(out, mAction);
        out.put(" : ", -1);
    }
    if (mShowUsesIndex) {
        out.put(" USES INDEX = ", -1);
        out.put(mUsesIndex ? "TRUE" : "FALSE", -1);
        out.put(" : ", -1);
    }
    if (mShowRowsToScan) {
        out.put("ROWS TO SCAN = ", -1);
        PutDecimal(out, mRowsToScan);
        out.put(" : ", -1);
    }
    out.put("TIME = ", -1);
    // Signed on purpose: a step never closed shows a negative time.
    PutDecimal(out, mEndTime - mStartTime);
    out.put("ms : ", -1);
    if (mShowRows) {
        out.put("ROWS = ", -1);
        PutDecimal(out, mRows);
    }
    out.put('\n');
    if (mSteps.empty()) return;
    out.IndentRight();
    for (const smart_ptr<Node_Explain>& step : mSteps) step->Dump(out);
    out.IndentLeft();
}

smart_ptr<I_Node> Node_Explain::Clone() const {
    // One run for the whole step tree, also when a step is copied on its own.
    NodeCloneRun run;
    smart_ptr<Node_Explain> copy(new Node_Explain(*this));
    copy->mSteps.reserve(mSteps.size());
    for (const smart_ptr<Node_Explain>& step : mSteps) copy->mSteps.push_back(CloneShared(step));
    return copy;
}

i64 ExplainNow() { return static_cast<i64>(GetTimeStamp_Milliseconds()); }

smart_ptr<Node_Explain> StartStep(Node_Explain* parent, String title, String details) {
    smart_ptr<Node_Explain> step = StartStep(parent);
    if (!step) return step;
    step->mFor = std::move(title);
    step->mObject = std::move(details);
    return step;
}

smart_ptr<Node_Explain> StartStep(Node_Explain* parent) {
    if (!parent) return nullptr;
    smart_ptr<Node_Explain> step = parent->AddChild();
    step->mStartTime = ExplainNow();
    return step;
}

smart_ptr<Node_Explain> StartQueryExplain() {
    if (gTunesMode.get() == 0) return nullptr;
    smart_ptr<Node_Explain> root(new Node_Explain());
    root->mFor = String("SQL QUERY");
    root->mStartTime = ExplainNow();
    return root;
}

void FinishQueryExplain(Node_Explain* root) {
    if (!root) return;
    root->mEndTime = ExplainNow();
    const unsigned short mode = gTunesMode.get();
    StLocker<Thread_Mutex_Win> lock(GetTunesLogLock());
    if ((mode & kLogToList) && gTunes) {
        String text;
        String_Stream stream(&text);
        root->Dump(stream);
        gTunes->AddItem(text);
    }
    if (mode & kLogToFile) {
        if (I_OStream* log = GetTunesLog()) root->Dump(*log);
    }
}

void ReportQueryPoolLookup(const String& sqlText, bool found) {
    const char* answer = found ? "YES" : "NO";
    StLocker<Thread_Mutex_Win> lock(GetTunesLogLock());
    if (gTunes) {
        String entry(sqlText);
        entry += "\n\n";
        entry += "FOUND in the QueryPool: ";
        entry += answer;
        gTunes->AddItem(entry);
    }
    if (gTunesMode.get() & kLogToFile) {
        if (I_OStream* log = GetTunesLog()) {
            log->put('\n');
            log->put(kPoolFrame, -1);
            log->put('\n');
            PutText(*log, sqlText);
            log->put("\n\n", -1);
            log->put("FOUND in the QueryPool: ", -1);
            log->put(answer, -1);
            log->put('\n');
            log->put(kPoolFrame, -1);
        }
    }
}

}  // namespace brik
