// Placeholder entry point: replaced by the command-line driver.
#include <iostream>

int main() {
  std::cout << "Mauvais nombre de parametres. La syntaxe correcte est:" << std::endl;
  return 0;
}
