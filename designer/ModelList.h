// The texts of the register model list: the items of the model combo box
// and the message of "Supported POS".
#ifndef POSBRIDGE_DESIGNER_MODELLIST_H_
#define POSBRIDGE_DESIGNER_MODELLIST_H_

#include <string>
#include <vector>

namespace ModelList {

// "[" index "] " name for each of the 46 models, in model order.
std::vector<std::string> Items();

// Each model name followed by CR LF.
std::string SupportedPosText();

}  // namespace ModelList

#endif  // POSBRIDGE_DESIGNER_MODELLIST_H_
