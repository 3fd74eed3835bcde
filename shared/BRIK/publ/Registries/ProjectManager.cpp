#include "Registries/ProjectManager.h"

#include <vector>

#include "Exceptions/IgnoredErrors.h"
#include "Registries/DatabaseManager.h"

namespace brik::zsql {

ProjectManager::ProjectManager() : mProjects(new ArrayOfProjects()) {}

ProjectManager::~ProjectManager() = default;

void ProjectManager::RegisterProject(I_ZProject* project) {
    if (!project || mProjects->FindItem(project)) return;
    mProjects->AddItem(project);
}

void ProjectManager::UnRegisterProject(I_ZProject* project) {
    if (project) mProjects->RemoveItem(project);
}

u32 ProjectManager::get_ProjectCount() const { return mProjects->get_Count(); }

I_ZProject* ProjectManager::get_Project(u32 index) const {
    if (index == 0 || index > mProjects->get_Count()) return nullptr;
    return (*mProjects)[index - 1];
}

I_ZProject* ProjectManager::get_Project(const char16_t* name) const {
    for (I_ZProject* project : *mProjects) {
        try {
            if (::brik::internal::RegistryNameMatches(project->get_Name(), name)) return project;
        } catch (...) {
            LogIgnored("reading a project's name");
        }
    }
    return nullptr;
}

u32 ProjectManager::FindIndex(I_ZProject* project) const { return mProjects->FindItem(project); }

void ProjectManager::Destroy_Projects(bool remote) {
    std::vector<I_ZProject*> snapshot(mProjects->begin(), mProjects->end());
    for (I_ZProject* project : snapshot) {
        IgnoreErrors("closing a project at shut-down", [&] {
            if (project->get_IsRemote() == remote && project->get_IsOpen()) project->Close();
        });
        UnRegisterProject(project);
    }
    mProjects->Clear();
}

}  // namespace brik::zsql
