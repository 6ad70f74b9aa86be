// The program's start and end: the start-up sequence of the window's Load
// event and the shutdown of its Unload event. Qt-free; every step runs on its
// own, and one that fails is skipped.
#ifndef WORKBENCH_CORE_START_UP_H_
#define WORKBENCH_CORE_START_UP_H_

#include "workbench/core/program_view.h"
#include "services/services.h"
#include "workbench/core/settings.h"

namespace kav::workbench {

inline constexpr const char* kCaption = "KAV True Vetrix Algorithm v100";
inline constexpr const char* kAuthorCredit = "Vetrix, written by the KAV workbench team";

// Starts the logs and the services, registers "Vetrix" with STATUS, loads
// the settings into `view`, sets the caption and shows the window unless it
// is to start minimised.
void StartUp(Services& services, Settings& settings, ProgramView& view);

// Records with STATUS that "Vetrix" no longer runs.
void ShutDown(Services& services);

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_START_UP_H_
