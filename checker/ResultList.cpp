/*
 * One atomic pointer holds the registered list; it is null until SetMain.
 */
#include "checker/ResultList.h"

#include <atomic>

namespace {
std::atomic<ResultList*> g_main{nullptr};
}  // namespace

ResultList* ResultList::Main() { return g_main.load(); }

void ResultList::SetMain(ResultList* list) { g_main.store(list); }
