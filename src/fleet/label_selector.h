#pragma once

#include <string>
#include <string_view>
#include <vector>

// A PromQL label selector ({job="node", instance=~"db.*"}) read and written back, so that what
// the user gives narrows the machines and can never change the rest of a query.
namespace quarvelin {

struct LabelMatcher {
  std::string name;   // a label name: [a-zA-Z_][a-zA-Z0-9_]*
  std::string op;     // =, !=, =~ or !~
  std::string value;  // the value as meant, without quotes or escapes
};

struct ParsedLabelSelector {
  std::vector<LabelMatcher> matchers;
  std::string error;  // empty when the text is a selector
};

// Reads "{name op "value", ...}" (values in double or single quotes or backquotes, with PromQL's
// escapes in the quoted forms); "{}" and "" select everything.
ParsedLabelSelector ParseLabelSelector(std::string_view text);

// The matchers between braces, each value quoted and escaped anew; extra matchers go first.
std::string SelectorText(const std::vector<LabelMatcher>& matchers);

}  // namespace quarvelin
