#pragma once

#include "tools/sim_report.h"

#include <string>

struct TTableDesc;

// The balance results for a program to read (--balance): plain lines of tab-separated fields, the first
// "pinclimb-balance 1", the last "end" (so a cut-off file is known):
//   games N
//   figure KEY NAME VALUE TARGET pass|miss       the summary's five figures, in its order
//   stuck BALLS X Y                              a stuck place (the mean of its events), most balls first
//   touched KIND INDEX BALLS                     what the balls of the stuck place above touched there
//   never KIND INDEX                             a wall or object no game hit
//   heat WIDTH HEIGHT SCALE LEFT TOP             the heat map's grid (THeatGrid), then its cells hit:
//   cell I COUNT                                 cell I (row-major from the top left), COUNT updates
// KIND is KindName's word; text fields hold no tab or line break.
std::string BalanceText(const TTableDesc &table, const TReportTotals &totals);
