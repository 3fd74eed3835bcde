// The process-wide registry of open report projects.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_ZProject.h"
#include "Resources/Singleton.h"

namespace brik::zsql {

using ArrayOfProjects = ArrayOfPtrs<I_ZProject*>;

// Entries are borrowed. No operation locks: callers hold the engine lock. Nothing here throws.
class ProjectManager : public SingletonEternal<ProjectManager> {
    friend class Singleton<ProjectManager>;

  public:
    static ProjectManager* get_ProjectManager() { return &GetInstance(); }

    void RegisterProject(I_ZProject* project);
    void UnRegisterProject(I_ZProject* project);
    u32 get_ProjectCount() const;
    // 1-based; null outside 1 to the count.
    I_ZProject* get_Project(u32 index) const;
    // By the name cut at its first ".", without regard to case.
    I_ZProject* get_Project(const char16_t* name) const;
    u32 FindIndex(I_ZProject* project) const;
    smart_ptr<ArrayOfProjects> get_Projects() const { return mProjects; }
    // Closes the open projects whose remote flag equals remote and forgets all of them.
    void Destroy_Projects(bool remote);

  protected:
    ProjectManager();
    ~ProjectManager() override;

  private:
    smart_ptr<ArrayOfProjects> mProjects;
};

}  // namespace brik::zsql
