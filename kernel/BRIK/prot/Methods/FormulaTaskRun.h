// The state rule every formula task's Run follows.
#pragma once

#include "Interfaces/I_Task.h"

namespace brik {

// Marks the task running for the scope of its Run; however Run leaves (return or exception), a
// task still running is finished, and one whose state changed meanwhile (cancelled) keeps it.
class FormulaTaskRun {
  public:
    explicit FormulaTaskRun(I_Task& task) : mTask(task) { mTask.put_State(I_Task::kRunning); }
    ~FormulaTaskRun() {
        if (mTask.get_State() == I_Task::kRunning) mTask.put_State(I_Task::kFinished);
    }
    FormulaTaskRun(const FormulaTaskRun&) = delete;
    FormulaTaskRun& operator=(const FormulaTaskRun&) = delete;

  private:
    I_Task& mTask;
};

}  // namespace brik
