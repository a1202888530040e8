/*
 * Builds the argument lists and expected file checksums of the reference flights, and the key
 * script of the long looping flight. A key script is a comma-separated list of frame:key pairs.
 * The first and third flights share one script, and the third adds a seed and noise options.
 */
#include "tests/support/reference_flights.h"

#include <utility>

std::string LoopingKeys(int frames) {
  std::string keys;
  // One block of seven pairs for each multiple of 40 below frames. For 80 frames the keys are
  // "0:.,10:m,14:v,20:.,30:c,34:,,36:/,40:.,...,76:/". With 1500 frames the last block starts at
  // 1480, so its pairs reach frame 1516.
  for (int k = 0; k < frames; k += 40)
    for (const auto& [frame, key] : std::vector<std::pair<int, char>>{
             {0, '.'}, {10, 'm'}, {14, 'v'}, {20, '.'}, {30, 'c'}, {34, ','}, {36, '/'}}) {
      // The separator is a comma too, so the ',' key at frame 34 appears as "34:," followed by the
      // next pair's separator.
      if (!keys.empty()) keys += ',';
      keys += std::to_string(k + frame) + ':' + key;
    }
  return keys;
}

std::vector<ReferenceFlight> ReferenceFlights() {
  // Keys typed at frames 0 to 96 of a 120-frame flight; "15:," types ',' at frame 15.
  const char* run_sh = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.";
  return {
      {{"-nographics", "-frames", "120", "-keys", run_sh},
       {
           {"console.txt", "40bc537edb0e0c53dd716dae887bcfd5c16ac0cf53f8c567a1a984bfd514f7db"},
           {"terrain.txt", "b14803f2ba24fdb094ff172bdabf99604038c1401c6518dcab65d7c97dac9be3"},
           {"trees.txt", "c822eeca39f84eb51cd4824559922d16c04e812926a4c727294d7c260d66850b"},
           {"rocks.txt", "606c97638aebfa316b53fe6e1133f065c2171cd1e419f8a7d9eae4fc7f16a7e0"},
           {"data/movements.txt", "bf4a178e033c09102e29460a7a3cdfaa3b0068f4804dae8ec0df587cae3a0a41"},
           {"data/lasercasts.txt", "90eeeca04d1712d7d0f7c16bdcd4e5cd7906fbf8486a31444c80118f64396f74"},
           {"run.json", "58bdad674f9abf4fd06a066eef51e1065828a8388d13b5753e83467ff9592e27"},
       }},
      {{"-nographics", "-frames", "1500", "-keys", LoopingKeys(1500)},
       {
           {"console.txt", "0be793225a48d646a1b217189b48f96987bbff844ab35090b83193b842b6d506"},
           {"terrain.txt", "b14803f2ba24fdb094ff172bdabf99604038c1401c6518dcab65d7c97dac9be3"},
           {"trees.txt", "c822eeca39f84eb51cd4824559922d16c04e812926a4c727294d7c260d66850b"},
           {"rocks.txt", "606c97638aebfa316b53fe6e1133f065c2171cd1e419f8a7d9eae4fc7f16a7e0"},
           {"data/movements.txt", "42c4f361fda1ee9733d70efe85faa195e14105909002c0fb2b09986dfa642cf5"},
           {"data/lasercasts.txt", "c8f46a138cb970d75d18eee49dcd8732ae561759101237cc405695e41c622baa"},
           {"run.json", "2d82b3f72d3676a595a47ff7ef59a1e70897c2be6a541ed564901530cac61ebc"},
       }},
      {{"-nographics", "-frames", "120", "-seed", "7", "-range-noise", "0.05", "-dropout", "0.1", "-keys", run_sh},
       {
           {"console.txt", "8ccfeb7e469f656e9a28595455ae7c7e88d238d0c18634362e8cffd27cc8bf7f"},
           {"terrain.txt", "a00bc6a3bafae161f9ac1519b5e740e63238d06f5827cccc04e7af2507f2ba40"},
           {"trees.txt", "027f613512134da57f4805fa3f90f15437c65aef8ecbb2881de52188ff1f586a"},
           {"rocks.txt", "25d31f732332972136e8087a1f9de63a1f7b9a90e0337b30736e9812bae18391"},
           {"data/movements.txt", "2eadedf5ac061abe2aa5bf5aece58914d5e7154940b6e4d22e4cb76ad4330173"},
           {"data/lasercasts.txt", "f40089a2473e1cb1033b3982b301831712fad472de4e099dc066d72775775e51"},
           {"run.json", "5c0b43d864df4c97e497e6b777aeaafcc6c23a8de83221f0346f7ee7fa65a195"},
       }},
  };
}
