// Pelantro: the program's start-up entry. It takes no arguments.
#include "ui/startup.hpp"

int main() { return ui::startup::run(); }
