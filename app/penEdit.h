#pragma once

// Around each command of a pen settings dialog (either edition's): when the
// pens are other than before it (a field, a flag, a colour, a new pen, a
// value given to all pens), the project is marked changed.

#include "model/penData.h"
#include "model/projectData.h"

#include <string>

class penEdit {
public:
    explicit penEdit(projectData *project) : project(project), before(penRecords(project)) {}
    ~penEdit()
    {
        if (penRecords(project) != before)
            markProjectChanged(project);
    }
    penEdit(const penEdit &) = delete;
    penEdit &operator=(const penEdit &) = delete;

private:
    // Every pen record of the project, as bytes, in list order.
    static std::string penRecords(const projectData *project)
    {
        std::string all;
        if (project)
            for (const penData *pen : project->pens)
                all.append(reinterpret_cast<const char *>(pen), sizeof *pen);
        return all;
    }

    projectData *project;
    std::string before;
};
