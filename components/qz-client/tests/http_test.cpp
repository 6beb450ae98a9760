#include "qz/client/http.hpp"
#include <gtest/gtest.h>
TEST(Http, Placeholder) {}
