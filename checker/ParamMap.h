// The parameters of one template match: parameter name -> value, ordered
// bytewise by name (std::string compares its bytes as unsigned).
#ifndef POSBRIDGE_CHECKER_PARAMMAP_H_
#define POSBRIDGE_CHECKER_PARAMMAP_H_

#include <map>
#include <string>

using ParamMap = std::map<std::string, std::string>;

#endif  // POSBRIDGE_CHECKER_PARAMMAP_H_
