// The sample restaurant receipt the text area shows at start: 27 lines in
// Windows-1251, each followed by CR LF.
#ifndef POSBRIDGE_DESIGNER_SAMPLERECEIPT_H_
#define POSBRIDGE_DESIGNER_SAMPLERECEIPT_H_

#include <string>

namespace SampleReceipt {

inline constexpr int kLineCount = 27;

// The receipt's bytes (1251, CR LF line ends).
const std::string& Text();

}  // namespace SampleReceipt

#endif  // POSBRIDGE_DESIGNER_SAMPLERECEIPT_H_
