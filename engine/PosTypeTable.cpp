// The one place that ties model numbers, names and feeds together. Giving a
// model its feed is a change to its row alone.
#include "engine/CFilter.h"

// Process indexes this table by the PosType value, so a row's position is its model number.
// GetSupportedPos also lists names in this order. Models 0, 10, 23 and 38 share FeedPlain.
const CFilter::PosTypeRow CFilter::kPosTypeTable[kPosTypeCount] = {
    /*  0 */ {"Default", &CFilter::FeedPlain},
    /*  1 */ {"DOS->WIN", &CFilter::FeedOemToAnsi},
    /*  2 */ {"Latvian mode", &CFilter::FeedPosType2},
    /*  3 */ {"Wincor Latvian", &CFilter::FeedPosType3},
    /*  4 */ {"Siemens Nixdorf Beetle MF(RUS)", &CFilter::FeedPosType4},
    /*  5 */ {"SuperMAG", &CFilter::FeedPosType5},
    /*  6 */ {"POSitouch", &CFilter::FeedPosType6},
    /*  7 */ {"FIT", &CFilter::FeedPosType7},
    /*  8 */ {"Marketer ISM-3000", &CFilter::FeedPosType8},
    /*  9 */ {"Cash", &CFilter::FeedPosType9},
    /* 10 */ {"XML based protocol", &CFilter::FeedPlain},
    /* 11 */ {"Posmaster", &CFilter::FeedPosType11},
    /* 12 */ {"POS Casio chinese", &CFilter::FeedPosType12},
    /* 13 */ {"IBM", &CFilter::FeedPosType13},
    /* 14 */ {"Vectron", &CFilter::FeedPosType14},
    /* 15 */ {"POSWare", &CFilter::FeedPosType15},
    /* 16 */ {"HRK", &CFilter::FeedPosType16},
    /* 17 */ {"PowerTill", &CFilter::FeedPosType17},
    /* 18 */ {"ALOHA", &CFilter::FeedPosType18},
    /* 19 */ {"Casio QT2100", &CFilter::FeedPosType19},
    /* 20 */ {"SHARP UP-700", &CFilter::FeedPosType20},
    /* 21 */ {"Wincor Nixdorf BEETLE(Spanish)", &CFilter::FeedPosType21},
    /* 22 */ {"CRS 3000", &CFilter::FeedPosType22},
    /* 23 */ {"NCR", &CFilter::FeedPlain},
    /* 24 */ {"Smartfuel", &CFilter::FeedPosType24},
    /* 25 */ {"IBM-2", &CFilter::FeedPosType25},
    /* 26 */ {"Siemens-2", &CFilter::FeedPosType26},
    /* 27 */ {"HRK_printer", &CFilter::FeedPosType27},
    /* 28 */ {"TB-003/05-D", &CFilter::FeedPosType28},
    /* 29 */ {"SHARP UP-700b", &CFilter::FeedPosType29},
    /* 30 */ {"Micros Halvor", &CFilter::FeedPosType30},
    /* 31 */ {"INTEC TPV SQL", &CFilter::FeedPosType31},
    /* 32 */ {"Samsung SAM4S 7000 Series", &CFilter::FeedPosType32},
    /* 33 */ {"IBM(Spanish)", &CFilter::FeedPosType33},
    /* 34 */ {"Wincor Nixdorf BEETLE MM(Spanish)", &CFilter::FeedPosType34},
    /* 35 */ {"Wincor Nixdorf BEETLE BD (Spanish)", &CFilter::FeedPosType35},
    /* 36 */ {"SP101FR-K", &CFilter::FeedPosType36},
    /* 37 */ {"Crystal UKM v3.2.3", &CFilter::FeedPosType37},
    /* 38 */ {"Micros", &CFilter::FeedPlain},
    /* 39 */ {"E-VONDRAK TACTIL", &CFilter::FeedPosType39},
    /* 40 */ {"TEC-1595", &CFilter::FeedPosType40},
    /* 41 */ {"Wincor Nixdorf BEETLE (K)", &CFilter::FeedPosType41},
    /* 42 */ {"Trevano10", &CFilter::FeedPosType42},
    /* 43 */ {"IBM Acmp", &CFilter::FeedPosType43},
    /* 44 */ {"DEBUG_POS", &CFilter::FeedPosType44},
    /* 45 */ {"P-Lumen", &CFilter::FeedPosType45},
};

// Each call goes straight to the model's feed through a member function pointer; the feed keeps
// any pending state in the filter between calls.
void CFilter::Process(PosType type, const unsigned char* data, unsigned int count) {
  // Any type outside 0..kPosTypeCount-1 uses row 0: for example, -1 or 46 is fed as Default.
  const int index = (type < 0 || type >= kPosTypeCount) ? 0 : type;
  (this->*kPosTypeTable[index].feed)(data, count);
}

// Appends to `names` and never clears it, so the callers' earlier entries stay at the front.
void CFilter::GetSupportedPos(std::deque<std::string>& names) {
  // In a deque that starts empty, each name's index equals its model number, for example 45 for
  // P-Lumen.
  for (const PosTypeRow& row : kPosTypeTable) names.emplace_back(row.name);
}
