// FiskProbe: a collecting filter for the fiscal tests, with the decoder and
// the receipt state in reach, and the helpers that build register frames
// and expected texts.
#ifndef POSBRIDGE_FISCAL_FISKPROBE_H_
#define POSBRIDGE_FISCAL_FISKPROBE_H_

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/FiscalFrame.h"
#include "platform/text/AnsiText.h"
#include "platform/text/CodePages.h"

class FiskProbe : public CollectingFilter {
 public:
  static constexpr PosType kFiscalModel = 36;

  FiskProbe() { Init(); }
  using CFilter::DecodeFiskPacket;
  using CFilter::m_frame;
  using CFilter::m_receipt;

  std::string Decode(const std::string& frame) {
    return DecodeFiskPacket(frame.data(), static_cast<int>(frame.size()));
  }

  void Feed(std::string_view bytes) {
    Process(kFiscalModel, reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<unsigned int>(bytes.size()));
  }

  // The blocks output so far.
  std::vector<std::string> Blocks() const {
    std::vector<std::string> blocks;
    for (const Output& out : outputs()) {
      if (out.block) blocks.push_back(out.text);
    }
    return blocks;
  }

  // STX, body, ETX, checksum.
  static std::string Frame(std::string_view body) { return FiscalFrame(body); }

  // The frame of command `code` (two hex characters) with password PONE,
  // command id '1' and the data fields `data`.
  static std::string Packet(std::string_view code, std::string_view data) {
    return Frame("PONE1" + std::string(code) + std::string(data));
  }

  // UTF-8 text in Windows-1251 (the ANSI text of the feed's blocks).
  static std::string Ansi(std::u8string_view utf8) {
    return platform::Utf8ToAnsi(
        std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  }
  // UTF-8 text in code page 866 (the OEM text of the decoder's blocks).
  static std::string Oem(std::u8string_view utf8) {
    std::string text = Ansi(utf8);
    CharToOemBuffA(text.data(), text.data(), static_cast<unsigned long>(text.size()));
    return text;
  }

  // The number format of a host that sets a Russian locale: a decimal
  // comma and thousands grouped by three.
  static std::locale CommaDecimalLocale() {
    struct CommaDecimal : std::numpunct<char> {
      char do_decimal_point() const override { return ','; }
      char do_thousands_sep() const override { return ' '; }
      std::string do_grouping() const override { return "\3"; }
    };
    return std::locale(std::locale::classic(), new CommaDecimal());
  }

  // Whether libxml2 reads the Windows-1251 `block` as a well-formed
  // document with the root TransactionBlock; the names of the root's child
  // elements go to `children`.
  static bool ParsesAsXml(const std::string& block, std::vector<std::string>* children) {
    xmlDocPtr doc = xmlReadMemory(block.data(), static_cast<int>(block.size()), nullptr,
                                  "windows-1251", XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                      XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    const xmlNode* root = xmlDocGetRootElement(doc);
    const bool ok = root != nullptr &&
                    std::string_view(reinterpret_cast<const char*>(root->name)) == "TransactionBlock";
    for (const xmlNode* n = ok ? root->children : nullptr; n != nullptr; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) children->emplace_back(reinterpret_cast<const char*>(n->name));
    }
    xmlFreeDoc(doc);
    return ok;
  }
};

#endif  // POSBRIDGE_FISCAL_FISKPROBE_H_
