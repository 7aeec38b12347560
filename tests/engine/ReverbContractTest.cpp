/*
 * Runs the contract suite on the engine's four kernel variants and on the reference model; the
 * comparison with the model takes the engine variants alone.
 */
#include "ReverbContract.h"

using ReverbImplementations =
    ::testing::Types<Avx512EngineAdapter, Avx2EngineAdapter, Sse2EngineAdapter,
                     PortableEngineAdapter, ReferenceAdapter>;
INSTANTIATE_TYPED_TEST_SUITE_P(All, ReverbContract, ReverbImplementations);

using EngineImplementations = ::testing::Types<Avx512EngineAdapter, Avx2EngineAdapter,
                                               Sse2EngineAdapter, PortableEngineAdapter>;
INSTANTIATE_TYPED_TEST_SUITE_P(All, ReverbMatchesModel, EngineImplementations);
