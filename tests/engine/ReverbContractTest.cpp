#include "ReverbContract.h"

using ReverbImplementations = ::testing::Types<EngineAdapter, BaselineEngineAdapter, ReferenceAdapter>;
INSTANTIATE_TYPED_TEST_SUITE_P(All, ReverbContract, ReverbImplementations);

using EngineImplementations = ::testing::Types<EngineAdapter, BaselineEngineAdapter>;
INSTANTIATE_TYPED_TEST_SUITE_P(All, ReverbMatchesModel, EngineImplementations);
