/*
 * Builds the sample receipt's bytes once, from UTF-8 lines kept in the source. Each line is
 * converted with platform::Utf8ToAnsi and followed by CR LF. The joined text is held in a
 * function-local static, so every call returns the same string.
 */
#include "designer/SampleReceipt.h"

#include "platform/text/AnsiText.h"

namespace SampleReceipt {

namespace {

// Written here in UTF-8; every line but the two empty ones is 40 characters.
constexpr const char* kLines[kLineCount] = {
    "Чек #       Стол #    3      Гостей   3 ",
    "11/10/2004 Открыт 17:37   Закрыт        ",
    "",
    "Кассир:                                 ",
    "Официант: Зуев Аркадий                  ",
    "",
    "Блюдо                   Кол-во    Сумма ",
    "----------------------------------------",
    "Amaretto di Saronno      1.0      100.00",
    "Ягненок на косточке      1.0      600.00",
    "Port Fine White          1.0      140.00",
    "Французский луковый суп  1.0      120.00",
    "Тигровые креветки        1.0      600.00",
    "Филе судака с шафраном   1.0      480.00",
    "Салат из свежих фруктов  1.0      160.00",
    "Шоколадное парфе         1.0      160.00",
    "----------------------------------------",
    "                    Всего:       2360.00",
    "----------------------------------------",
    "Блюда 50%                       -1060.00",
    "----------------------------------------",
    "           Итого к оплате:       1300.00",
    "----------------------------------------",
    "Рубли                            1300.00",
    "----------------------------------------",
    "Вознаграждение официанту приветствуется ",
    " но всегда остается на Ваше усмотрение. ",
};

}  // namespace

const std::string& Text() {
  // The language guarantees that the static is initialized once, at the first call, even when
  // several threads make that first call.
  static const std::string text = [] {
    std::string all;
    // Empty lines still get CR LF, so the text has one line end for each entry of kLines.
    for (const char* line : kLines) all += platform::Utf8ToAnsi(line) + "\r\n";
    return all;
  }();
  return text;
}

}  // namespace SampleReceipt
