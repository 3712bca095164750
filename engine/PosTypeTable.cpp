// The one place that ties model numbers, names and feeds together. Giving a
// model its feed is a change to its row alone.
#include "engine/CFilter.h"

const CFilter::PosTypeRow CFilter::kPosTypeTable[kPosTypeCount] = {
    /*  0 */ {"Default", &CFilter::FeedPlain},
    /*  1 */ {"DOS->WIN", &CFilter::FeedOemToAnsi},
    /*  2 */ {"Latvian mode", &CFilter::FeedPlain},
    /*  3 */ {"Wincor Latvian", &CFilter::FeedPlain},
    /*  4 */ {"Siemens Nixdorf Beetle MF(RUS)", &CFilter::FeedPlain},
    /*  5 */ {"SuperMAG", &CFilter::FeedPlain},
    /*  6 */ {"POSitouch", &CFilter::FeedPlain},
    /*  7 */ {"FIT", &CFilter::FeedPlain},
    /*  8 */ {"Marketer ISM-3000", &CFilter::FeedPlain},
    /*  9 */ {"Cash", &CFilter::FeedPlain},
    /* 10 */ {"XML based protocol", &CFilter::FeedPlain},
    /* 11 */ {"Posmaster", &CFilter::FeedPlain},
    /* 12 */ {"POS Casio chinese", &CFilter::FeedPlain},
    /* 13 */ {"IBM", &CFilter::FeedPlain},
    /* 14 */ {"Vectron", &CFilter::FeedPlain},
    /* 15 */ {"POSWare", &CFilter::FeedPlain},
    /* 16 */ {"HRK", &CFilter::FeedPlain},
    /* 17 */ {"PowerTill", &CFilter::FeedPlain},
    /* 18 */ {"ALOHA", &CFilter::FeedPlain},
    /* 19 */ {"Casio QT2100", &CFilter::FeedPlain},
    /* 20 */ {"SHARP UP-700", &CFilter::FeedPlain},
    /* 21 */ {"Wincor Nixdorf BEETLE(Spanish)", &CFilter::FeedPlain},
    /* 22 */ {"CRS 3000", &CFilter::FeedPlain},
    /* 23 */ {"NCR", &CFilter::FeedPlain},
    /* 24 */ {"Smartfuel", &CFilter::FeedPlain},
    /* 25 */ {"IBM-2", &CFilter::FeedPlain},
    /* 26 */ {"Siemens-2", &CFilter::FeedPlain},
    /* 27 */ {"HRK_printer", &CFilter::FeedPlain},
    /* 28 */ {"TB-003/05-D", &CFilter::FeedPosType28},
    /* 29 */ {"SHARP UP-700b", &CFilter::FeedPlain},
    /* 30 */ {"Micros Halvor", &CFilter::FeedPlain},
    /* 31 */ {"INTEC TPV SQL", &CFilter::FeedPlain},
    /* 32 */ {"Samsung SAM4S 7000 Series", &CFilter::FeedPlain},
    /* 33 */ {"IBM(Spanish)", &CFilter::FeedPlain},
    /* 34 */ {"Wincor Nixdorf BEETLE MM(Spanish)", &CFilter::FeedPlain},
    /* 35 */ {"Wincor Nixdorf BEETLE BD (Spanish)", &CFilter::FeedPlain},
    /* 36 */ {"SP101FR-K", &CFilter::FeedPosType36},
    /* 37 */ {"Crystal UKM v3.2.3", &CFilter::FeedPlain},
    /* 38 */ {"Micros", &CFilter::FeedPlain},
    /* 39 */ {"E-VONDRAK TACTIL", &CFilter::FeedPlain},
    /* 40 */ {"TEC-1595", &CFilter::FeedPlain},
    /* 41 */ {"Wincor Nixdorf BEETLE (K)", &CFilter::FeedPlain},
    /* 42 */ {"Trevano10", &CFilter::FeedPlain},
    /* 43 */ {"IBM Acmp", &CFilter::FeedPlain},
    /* 44 */ {"DEBUG_POS", &CFilter::FeedPlain},
    /* 45 */ {"P-Lumen", &CFilter::FeedPlain},
};

void CFilter::Process(PosType type, const unsigned char* data, unsigned int count) {
  const int index = (type < 0 || type >= kPosTypeCount) ? 0 : type;
  (this->*kPosTypeTable[index].feed)(data, count);
}

void CFilter::GetSupportedPos(std::deque<std::string>& names) {
  for (const PosTypeRow& row : kPosTypeTable) names.emplace_back(row.name);
}
