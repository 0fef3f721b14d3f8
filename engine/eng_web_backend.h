#pragma once

// The web back end's number of updates for one loop pass. Unset, the updates that fell due on the browser's
// clock run; set, it is told that number and returns the number to run instead. Only the page's test build
// sets it (tools/web_test_hooks), so that a scripted game runs exactly the updates its test grants, whatever
// the machine's speed; the shipped page leaves it unset.
extern int (*WebUpdatesDueHook)(int dueByClock);
