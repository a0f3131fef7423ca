/*
 * Checks the wavelet filter bank against reference values and against properties of its filters.
 * The table tests read the filter pairs by index through GetFilter and GetFilterName: tap counts,
 * shifts, names, the fallback for bad indices, sums of root two, orthonormality, Coiflet moments
 * and taps from PyWavelets. The transform tests run TransformLevel, TransformPyramid and Transform
 * against fixed inputs with known outputs, then check reconstruction, in-place and strided use,
 * zero extension of lengths that are no power of two, and bit identity between the contiguous and
 * strided paths. ScaleLevel and FilterBlock are checked for the index ranges they scale and for
 * agreeing with a forward transform, per-level scaling and an inverse done by hand. The helpers
 * trim padded tap tables, make seeded random signals and measure largest magnitudes and
 * differences.
 */
#include "common/WaveletFilterBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Reference values from PyWavelets 1.1.1 (generated once; the tests do not need it).
//
// Filter taps: "Daubechies4".."Daubechies20" are db2..db6 and db10 (rec_lo), "Haar" is haar;
// for "Spline22"/"Spline24" h is dec_lo and g rec_lo of bior2.2/bior2.4, for
// "Spline33"/"Spline37" of rbio3.3/rbio3.7. Leading and trailing zeros are trimmed.
struct GoldenTaps {
    // The bank's filter index handed to GetFilter; name is the reference wavelet's name and serves
    // only in traces.
    int index;
    const char* name;
    // Compared with the analysis low-pass taps after trimming; g is compared with the synthesis
    // low-pass taps. Each reference double is rounded to float and must match exactly.
    std::vector<double> h;
    std::vector<double> g;
};

// Indices 5 to 11 and 13 to 16 have a counterpart here; 0, 1, 3 and 12 get spot values of closed
// forms instead, and the Coiflets 2 to 4 are also checked by their moments. The Daubechies and
// Haar rows repeat h as g because those filters use one table for both.
const GoldenTaps kPywtTaps[] = {
    {5, "db2", {0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037}, {0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037}},
    {6, "db3", {0.33267055295008263, 0.8068915093110925, 0.45987750211849154, -0.13501102001025458, -0.08544127388202666, 0.03522629188570953}, {0.33267055295008263, 0.8068915093110925, 0.45987750211849154, -0.13501102001025458, -0.08544127388202666, 0.03522629188570953}},
    {7, "db4", {0.2303778133088965, 0.7148465705529157, 0.6308807679298589, -0.027983769416859854, -0.18703481171909309, 0.030841381835560764, 0.0328830116668852, -0.010597401785069032}, {0.2303778133088965, 0.7148465705529157, 0.6308807679298589, -0.027983769416859854, -0.18703481171909309, 0.030841381835560764, 0.0328830116668852, -0.010597401785069032}},
    {8, "db5", {0.16010239797419293, 0.6038292697971896, 0.7243085284377729, 0.13842814590132074, -0.24229488706638203, -0.032244869584638375, 0.07757149384004572, -0.006241490212798274, -0.012580751999081999, 0.0033357252854737712}, {0.16010239797419293, 0.6038292697971896, 0.7243085284377729, 0.13842814590132074, -0.24229488706638203, -0.032244869584638375, 0.07757149384004572, -0.006241490212798274, -0.012580751999081999, 0.0033357252854737712}},
    {9, "db6", {0.11154074335010947, 0.49462389039845306, 0.7511339080210954, 0.31525035170919763, -0.22626469396543983, -0.12976686756726194, 0.09750160558732304, 0.027522865530305727, -0.03158203931748603, 0.0005538422011614961, 0.004777257510945511, -0.0010773010853084796}, {0.11154074335010947, 0.49462389039845306, 0.7511339080210954, 0.31525035170919763, -0.22626469396543983, -0.12976686756726194, 0.09750160558732304, 0.027522865530305727, -0.03158203931748603, 0.0005538422011614961, 0.004777257510945511, -0.0010773010853084796}},
    {10, "db10", {0.026670057900555554, 0.1881768000776915, 0.5272011889317256, 0.6884590394536035, 0.2811723436605775, -0.24984642432731538, -0.19594627437737705, 0.12736934033579325, 0.09305736460357235, -0.07139414716639708, -0.029457536821875813, 0.033212674059341, 0.0036065535669561697, -0.010733175483330575, 0.001395351747052901, 0.001992405295185056, -0.0006858566949597116, -0.00011646685512928545, 9.358867032006959e-05, -1.3264202894521244e-05}, {0.026670057900555554, 0.1881768000776915, 0.5272011889317256, 0.6884590394536035, 0.2811723436605775, -0.24984642432731538, -0.19594627437737705, 0.12736934033579325, 0.09305736460357235, -0.07139414716639708, -0.029457536821875813, 0.033212674059341, 0.0036065535669561697, -0.010733175483330575, 0.001395351747052901, 0.001992405295185056, -0.0006858566949597116, -0.00011646685512928545, 9.358867032006959e-05, -1.3264202894521244e-05}},
    {11, "haar", {0.7071067811865476, 0.7071067811865476}, {0.7071067811865476, 0.7071067811865476}},
    {13, "bior2.2", {-0.1767766952966369, 0.3535533905932738, 1.0606601717798212, 0.3535533905932738, -0.1767766952966369}, {0.3535533905932738, 0.7071067811865476, 0.3535533905932738}},
    {14, "bior2.4", {0.03314563036811941, -0.06629126073623882, -0.1767766952966369, 0.4198446513295126, 0.9943689110435825, 0.4198446513295126, -0.1767766952966369, -0.06629126073623882, 0.03314563036811941}, {0.3535533905932738, 0.7071067811865476, 0.3535533905932738}},
    {15, "rbio3.3", {0.1767766952966369, 0.5303300858899106, 0.5303300858899106, 0.1767766952966369}, {0.06629126073623882, -0.1988737822087165, -0.15467960838455727, 0.9943689110435825, 0.9943689110435825, -0.15467960838455727, -0.1988737822087165, 0.06629126073623882}},
    {16, "rbio3.7", {0.1767766952966369, 0.5303300858899106, 0.5303300858899106, 0.1767766952966369}, {0.0030210861012608843, -0.009063258303782653, -0.01683176542131064, 0.074663985074019, 0.03133297870736289, -0.301159125922835, -0.02649924094534547, 0.9516421218971786, 0.9516421218971786, -0.02649924094534547, -0.301159125922835, 0.03133297870736289, 0.074663985074019, -0.01683176542131064, -0.009063258303782653, 0.0030210861012608843}},
};

// Transforms: pywt.dwt(x, w, mode='periodization') differs from this bank's level only by
// circular shifts and the sign of the detail. With e, rA, rD per filter, one level here is
//   [roll(cA, rA), -roll(cD, rD)] of pywt.dwt(roll(x, e)),
// with (e, rA, rD) = db2 (0,0,0), db3 (1,-1,0), db4 (0,-1,1), db5 (1,-2,1), db6 (0,-2,2),
// db10 (1,-4,3), and (0,0,0) for haar, bior2.2, bior2.4, rbio3.3 and rbio3.7. The pyramid
// applies that level to the approximation again, down to one value.
struct GoldenTransform {
    // Selects the filter by bank index; the outputs are compared within 2e-6 for the level and
    // 1e-5 for the pyramid, looser there because errors add up over the levels.
    int index;
    const char* name;
    // Sixteen values: a forward level keeps the length, with the approximation half first and the
    // detail half after it.
    float level[16];   // one forward level of kInput16
    // The pyramid repeats the level on the approximation half down to one value, so 32 inputs pass
    // through five levels.
    float pyramid[32]; // the full forward pyramid of kInput32
};

// Fixed inputs that the references were computed from; changing any value here invalidates every
// row of kGolden.
const float kInput16[16] = {-0.642130375, 0.279826343, -0.0654632002, -0.25899896, -0.290165335, 0.581036508, 0.810287654, -0.645293593, 0.305569619, -0.403394461, 0.933924377, 0.839700341, 0.271741599, 0.505464196, 0.0303073935, 0.6517905};
const float kInput32[32] = {-0.10323891, -0.322375089, -0.444201559, -0.547333896, 0.0516336858, -0.138175875, 0.326361239, -0.974319041, -0.104596198, -0.269638389, -0.609204829, 0.189731747, -0.129373685, -0.400016993, -0.581167758, 0.749248087, 0.594924629, 0.213419348, -0.309798837, 0.893639565, 0.126754746, -0.134474516, 0.800899208, -0.361316383, 0.391989738, -0.372359335, -0.476893902, 0.401681781, -0.544216037, -0.0137793543, 0.160056904, -0.622187257};
// One row for each filter that has a reference in kPywtTaps, in the same index order.
const GoldenTransform kGolden[] = {
    {5, "db2", {-0.151168969, 0.0598818402, -0.342438094, 0.774255698, -0.267316008, 0.739466136, 0.742235036, 0.498665718, -0.325277285, 0.098056776, -0.193263338, 0.944190071, 0.773481301, -0.414051574, -0.238617261, -0.783153439},
     {-0.452252622, -0.28568416, 0.764950452, -0.715279727, -0.0158995836, 0.499340291, -0.201147469, 0.230245978, 0.317252232, -0.412776372, 0.349883301, 0.867700396, 0.307987408, -0.238223304, 0.303009784, -0.312946736, -0.0485181856, 0.341507421, 0.213949903, 0.819788275, -0.218197188, -0.392639693, 0.0494930402, -0.521462906, -0.0978415681, -0.728147238, 0.643351508, 0.653677914, 0.122266902, -0.753929209, 0.0188269631, 0.504701813}},
    {6, "db3", {-0.151866196, -0.0607650632, -0.0965866259, 0.576461922, -0.341883383, 0.926729489, 0.648659663, 0.552831551, -0.475264724, 0.152033461, -0.371946791, 1.107331, 0.59988778, -0.215495493, -0.225021341, -0.710158639},
     {-0.452252622, -0.926210985, 0.693741422, -0.232513841, -0.235018403, 0.414888009, -0.126472552, 0.0977837089, 0.372387137, -0.122369117, 0.103748671, 0.45936349, 0.235505969, -0.203494847, 0.139851851, -0.180774849, -0.0323205148, 0.241751801, 0.219222003, 0.897673508, -0.187758122, -0.46943702, 0.157102343, -0.723550387, 0.16322882, -0.869782507, 0.572836407, 0.729796855, 0.209597786, -0.795507924, -0.0778133208, 0.571788026}},
    {7, "db4", {-0.0804856527, -0.24574901, 0.183753105, 0.42641941, -0.343226768, 1.03145902, 0.573924975, 0.507486282, -0.605405747, 0.191179805, -0.429581382, 1.12220857, 0.496482657, 0.0358045224, -0.31843818, -0.630884994},
     {-0.452252622, -1.10602032, 0.290349455, 0.3847936, -0.306662041, 0.232637383, 0.0294477051, -0.168820268, 0.361600953, 0.181833362, -0.191201575, 0.0205947458, 0.176266466, -0.23922618, -0.0336423569, -0.00171970611, 0.0024220375, 0.157511036, 0.274254446, 0.863620542, -0.101731871, -0.498435113, 0.184246501, -0.780925698, 0.291152571, -0.956816696, 0.464476606, 0.790906262, 0.261491495, -0.761060686, -0.175630551, 0.59134687}},
    {8, "db5", {0.0314972735, -0.433173005, 0.416059327, 0.282017384, -0.265240708, 1.07254603, 0.556016524, 0.39385853, -0.709902983, 0.199671514, -0.41836022, 1.00956297, 0.501930337, 0.244912217, -0.451524005, -0.514924581},
     {-0.452252622, -0.75911637, -0.224344051, 0.839483068, -0.200657708, -0.0228495254, 0.17097865, -0.367698881, 0.284457106, 0.418687635, -0.453914133, -0.379132853, 0.0730453199, -0.263587481, -0.14562036, 0.170305675, 0.0632011162, 0.0844382218, 0.33222437, 0.763835413, 0.0481154029, -0.519648926, 0.149597862, -0.729649675, 0.276351247, -0.939816988, 0.318946052, 0.845064965, 0.302633371, -0.673466505, -0.293771501, 0.578773328}},
    {9, "db6", {0.137463216, -0.561332814, 0.588208195, 0.124517364, -0.124090829, 1.05111773, 0.5885501, 0.249148398, -0.799901606, 0.172250079, -0.361775972, 0.817292077, 0.607095532, 0.363078316, -0.550920702, -0.385752473},
     {-0.452252622, -0.0683764378, -0.604404, 0.910761933, -0.0231914335, -0.282640899, 0.265247796, -0.36812973, 0.164436543, 0.543228413, -0.607686259, -0.686393078, -0.0686201734, -0.220277246, -0.198418198, 0.272865792, 0.143136552, 0.0173483655, 0.374596201, 0.646164236, 0.235374842, -0.551808182, 0.0849396844, -0.607497381, 0.150142477, -0.810116139, 0.122675109, 0.895207894, 0.341739494, -0.559746866, -0.426643832, 0.551315296}},
    {10, "db10", {0.249399442, -0.590097157, 0.502917369, 0.199427089, -0.165165711, 0.935971889, 0.730308204, 0.190820231, 0.806696154, -0.225170947, 0.325551296, -0.852044575, -0.645627788, -0.213873735, 0.590602388, 0.352501955},
     {-0.452252622, 0.264924757, 0.530343227, -0.951475248, 0.0497446616, 0.257710205, -0.219593406, 0.396244244, -0.202968814, -0.313593066, 0.883956394, 0.558586826, -0.0167919146, 0.248393466, 0.0259221227, -0.26202134, -0.0853119715, -0.0462285665, -0.416984071, -0.616442447, -0.191901264, 0.598737762, -0.0967403173, 0.570107541, -0.0690462202, 0.756952927, -0.223253662, -0.909056052, -0.226076779, 0.594287067, 0.359217084, -0.605088784}},
    {11, "haar", {-0.256187638, -0.229429394, 0.205676979, 0.116668419, -0.069172609, 1.25414207, 0.549567488, 0.482316046, 0.651921847, -0.136850448, 0.616032731, -1.02925137, -0.501313308, -0.0666264546, 0.165266834, 0.439454919},
     {-0.452252622, 0.716830871, 0.249157857, -0.724938805, 0.241353032, 0.152875539, -0.339524975, -0.341017811, -0.282960728, -0.280707806, -0.0226192474, 0.348735504, -0.112251624, 0.223651297, -0.0474212617, 0.0479325191, -0.154952678, -0.0729255751, -0.134215628, -0.919719846, -0.116702453, 0.56493347, -0.191373719, 0.940746066, -0.269764971, 0.850959454, -0.184716982, -0.821810525, -0.540476413, 0.621246823, 0.375075375, -0.553130151}},
    {13, "bior2.2", {-0.345491093, 0.102737537, -0.325576953, 0.833998414, -0.354997731, 1.04277864, 0.593359268, 0.506773271, 0.448039212, -0.0574062467, 0.226963845, -0.850806598, -0.723470264, 0.167490512, 0.250626715, 0.677197572},
     {-0.452252622, 1.77645799, -0.879538293, -0.0462900966, 0.247783212, -0.443944748, -0.166339392, -0.207441678, -0.346140849, 0.209269112, -0.270191018, -0.805474989, -0.556644786, 0.265112378, -0.230556985, 0.316799635, -0.0344041774, -0.248229807, -0.231346485, -0.767353383, 0.0617036395, 0.395287542, -0.0316403926, 0.524934615, 0.0501030777, 0.696614455, -0.423063043, -0.677239196, -0.233279656, 0.645048792, 0.126077289, -0.460041023}},
    {14, "bior2.4", {-0.258114563, 0.0545942449, -0.271921485, 0.848720329, -0.539566283, 1.04692241, 0.636895823, 0.536050886, 0.448039212, -0.0574062467, 0.226963845, -0.850806598, -0.723470264, 0.167490512, 0.250626715, 0.677197572},
     {-0.452252622, 1.58241633, -0.811815457, -0.00633833173, 0.282961423, -0.423742783, 0.0235213983, 0.0093781899, -0.317383089, 0.173573327, -0.150715875, -0.791927221, -0.540769993, 0.16914063, -0.177725504, 0.217980222, -0.0344041774, -0.248229807, -0.231346485, -0.767353383, 0.0617036395, 0.395287542, -0.0316403926, 0.524934615, 0.0501030777, 0.696614455, -0.423063043, -0.677239196, -0.233279656, 0.645048792, 0.126077289, -0.460041023}},
    {15, "rbio3.3", {-0.088491726, -0.173899738, 0.251712728, 0.244232616, -0.000856260643, 0.917333391, 0.565972708, 0.337577639, -0.91609931, 0.534374833, -1.14529937, 1.54655594, 0.446044885, 0.0738039023, -0.179145036, -0.498870589},
     {-0.452252622, -0.279586875, -0.674748516, 0.925653683, -0.0910250493, -0.407440044, 0.23192737, 0.107355917, 0.0745076666, 0.303679061, -0.076944838, -0.380632999, 0.244558153, -0.0668637017, -0.0262817674, -0.00920090179, 0.0540262741, 0.100632489, -0.0373917265, 1.22016785, 0.0810485856, -0.848822739, 0.715835368, -1.4417633, 0.871390827, -1.32489083, 0.275695466, 0.88412267, 0.671366279, -0.893179959, -0.501130012, 0.779720519}},
    {16, "rbio3.7", {-0.088491726, -0.173899738, 0.251712728, 0.244232616, -0.000856260643, 0.917333391, 0.565972708, 0.337577639, -1.005192, 0.620588553, -1.0471664, 1.3368463, 0.571439709, 0.191318393, -0.313580139, -0.492889164},
     {-0.452252622, -0.279586875, -0.674748516, 0.925653683, -0.0895305267, -0.154754189, 0.230432847, -0.145329938, 0.102133937, 0.287172962, -0.144238777, -0.227376773, 0.294623834, -0.198088262, -0.0366797799, -0.0147264681, -0.0399130336, 0.193093621, 0.0167777205, 1.08505329, 0.15439374, -0.882398548, 0.685196064, -1.31864954, 0.84611678, -1.39495498, 0.342466072, 0.851140275, 0.616435515, -0.839785198, -0.490631797, 0.78248777}},
};

// Per filter index, the analysis and the synthesis low-pass tap counts as GetFilter reports them
// in nAnaLow and nSynLow; for example index 11 (Haar) has 2 and 2, index 12 has 14 and 8.
const int kTaps[CWaveletFilterBank::kFilterCount][2] = {
    {24, 24}, {6, 8},   {6, 6},   {12, 12}, {18, 18}, {4, 4},   {6, 6},  {8, 8},  {10, 10},
    {12, 12}, {20, 20}, {2, 2},   {14, 8},  {6, 4},   {10, 4},  {4, 8},  {4, 16},
};
// Per filter index, four shifts in the order nAnaLowShift, nAnaHighShift, nSynLowShift,
// nSynHighShift; Haar at index 11 has none.
const int kShifts[CWaveletFilterBank::kFilterCount][4] = {
    {11, 11, 11, 11}, {2, 2, 4, 2}, {3, 1, 3, 1}, {6, 4, 6, 4}, {6, 10, 6, 10}, {1, 1, 1, 1},
    {1, 3, 1, 3},     {1, 5, 1, 5}, {1, 7, 1, 7}, {1, 9, 1, 9}, {2, 16, 2, 16}, {0, 0, 0, 0},
    {6, 2, 4, 6},     {2, 0, 2, 2}, {4, 0, 2, 4}, {1, 3, 3, 1}, {1, 7, 7, 1},
};
// The one filter whose reconstruction is held only to a 5 percent relative error instead of 2e-6.
constexpr int kBattleLemarie = 0;
// Indices 2 to 11 share one tap table between analysis and synthesis low-pass and must be
// orthonormal; indices 0, 1 and 12 to 16 are held only to the sum rule.
constexpr int kFirstOrthogonal = 2; // the Coiflets, the Daubechies filters and Haar
constexpr int kLastOrthogonal = 11;

// Copies n taps and drops exact zeros at both ends, so a table padded to a fixed length compares
// with a reference list of its true length; zeros inside the filter stay, and all-zero taps give
// an empty vector.
std::vector<float> Trimmed(const float* taps, int n)
{
    std::vector<float> v(taps, taps + n);
    while (!v.empty() && v.front() == 0.0f)
        v.erase(v.begin());
    while (!v.empty() && v.back() == 0.0f)
        v.pop_back();
    return v;
}

// Seeded so that each test sees the same signal on every run; values are uniform in [-100, 100).
std::vector<float> RandomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Largest magnitude, used to turn absolute reconstruction errors into relative ones; an empty
// vector gives 0.0.
double MaxAbs(const std::vector<float>& v)
{
    double m = 0.0;
    for (float x : v)
        m = std::max(m, static_cast<double>(std::fabs(x)));
    return m;
}

// Differences are taken in double so the subtraction adds no float rounding of its own to the
// error measured.
double MaxDiff(const float* a, const float* b, int n)
{
    double m = 0.0;
    for (int i = 0; i < n; ++i)
        m = std::max(m, std::fabs(static_cast<double>(a[i]) - b[i]));
    return m;
}

} // namespace

TEST(WaveletFilters, TableShapeNamesAndFallback)
{
    // GetFilter returns pointers into the bank's tables; the test reads fields through them and
    // compares the pointers themselves.
    CWaveletFilterBank bank;
    // Names in index order, so names[i] must be what the static GetFilterName returns for i.
    const char* names[] = {"Battle Lemarie", "Burt Adelson", "Coiflet2", "Coiflet4", "Coiflet6",
                           "Daubechies4", "Daubechies6", "Daubechies8", "Daubechies10",
                           "Daubechies12", "Daubechies20", "Haar", "Pseudocieflet44",
                           "Spline22", "Spline24", "Spline33", "Spline37"};
    for (int i = 0; i < CWaveletFilterBank::kFilterCount; ++i) {
        SCOPED_TRACE(names[i]);
        const WaveletFilterPair* p = bank.GetFilter(i);
        EXPECT_EQ(std::string(CWaveletFilterBank::GetFilterName(i)), names[i]);
        EXPECT_EQ(p->nAnaLow, kTaps[i][0]);
        EXPECT_EQ(p->nSynLow, kTaps[i][1]);
        EXPECT_EQ(p->nAnaLowShift, kShifts[i][0]);
        EXPECT_EQ(p->nAnaHighShift, kShifts[i][1]);
        EXPECT_EQ(p->nSynLowShift, kShifts[i][2]);
        EXPECT_EQ(p->nSynHighShift, kShifts[i][3]);
        // Pointer equality, not just equal values: the orthogonal filters use one table for
        // analysis and synthesis.
        if (i >= kFirstOrthogonal && i <= kLastOrthogonal) {
            EXPECT_EQ(p->pAnaLow, p->pSynLow);
        }
    }
    // Any index outside the list, and 14 itself, selects "Spline24".
    for (int index : {14, -1, 17, 99, -2147483647 - 1})
        EXPECT_EQ(bank.GetFilter(index), bank.GetFilter(14)) << index;
    // GetFilterName falls back for a bad index the same way as GetFilter does.
    EXPECT_STREQ(CWaveletFilterBank::GetFilterName(-1), "Spline24");
    // Two banks share the same read-only tables.
    CWaveletFilterBank other;
    // Equal pointers across two instances show that the tap tables are not copied per bank.
    EXPECT_EQ(other.GetFilter(5)->pAnaLow, bank.GetFilter(5)->pAnaLow);
}

TEST(WaveletFilters, EveryFilterSumsToRootTwoAndOrthogonalOnesAreOrthonormal)
{
    CWaveletFilterBank bank;
    for (int i = 0; i < CWaveletFilterBank::kFilterCount; ++i) {
        SCOPED_TRACE(CWaveletFilterBank::GetFilterName(i));
        const WaveletFilterPair* p = bank.GetFilter(i);
        // Both low-pass filters of every pair must sum to root two within 1e-7; for Haar, two taps
        // of 0.70710678 give 1.41421356.
        for (const auto& [taps, n] : {std::pair{p->pAnaLow, p->nAnaLow}, {p->pSynLow, p->nSynLow}}) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += taps[k];
            EXPECT_NEAR(sum, std::sqrt(2.0), 1e-7);
        }
        // Only the range of orthogonal filters is held to the shift orthonormality below.
        if (i < kFirstOrthogonal || i > kLastOrthogonal)
            continue;
        // sum h[k] h[k + 2m] = delta(m)
        const float* h = p->pAnaLow;
        const int n = p->nAnaLow;
        // Lags go in steps of two while 2m stays below n: for Daubechies4 with 4 taps, lag 0 needs
        // the squares to sum to 1 and lag 2 needs h0 h2 + h1 h3 to be 0.
        for (int m = 0; 2 * m < n; ++m) {
            double dot = 0.0;
            for (int k = 0; k + 2 * m < n; ++k)
                dot += static_cast<double>(h[k]) * h[k + 2 * m];
            EXPECT_NEAR(dot, m == 0 ? 1.0 : 0.0, 1e-7) << "lag " << 2 * m;
        }
    }
}

TEST(WaveletFilters, TapsMatchPyWavelets)
{
    // Every pair with a reference must match it tap for tap after trimming padding zeros.
    CWaveletFilterBank bank;
    for (const GoldenTaps& ref : kPywtTaps) {
        SCOPED_TRACE(ref.name);
        const WaveletFilterPair* p = bank.GetFilter(ref.index);
        const std::vector<float> h = Trimmed(p->pAnaLow, p->nAnaLow);
        const std::vector<float> g = Trimmed(p->pSynLow, p->nSynLow);
        // Sizes are asserted first so the loops below never index past the shorter vector.
        ASSERT_EQ(h.size(), ref.h.size());
        ASSERT_EQ(g.size(), ref.g.size());
        for (std::size_t k = 0; k < h.size(); ++k)
            EXPECT_EQ(h[k], static_cast<float>(ref.h[k])) << "h " << k;
        for (std::size_t k = 0; k < g.size(); ++k)
            EXPECT_EQ(g[k], static_cast<float>(ref.g[k])) << "g " << k;
    }
    // Pairs without a counterpart there: spot values of their closed forms.
    const float r2 = static_cast<float>(std::sqrt(2.0));
    // Battle Lemarie has no reference list; its middle tap is 0.542 times root two and its last
    // padded tap is zero.
    EXPECT_FLOAT_EQ(bank.GetFilter(0)->pAnaLow[11], 0.542f * r2);
    EXPECT_EQ(bank.GetFilter(0)->pAnaLow[23], 0.0f);
    EXPECT_FLOAT_EQ(bank.GetFilter(1)->pSynLow[4], 170.0f * r2 / 280.0f);
    EXPECT_FLOAT_EQ(bank.GetFilter(12)->pAnaLow[6], 348.0f * r2 / 512.0f);
    // EXPECT_FLOAT_EQ allows four units in the last place, so this spot value of Coiflet4 needs
    // every shown digit.
    EXPECT_FLOAT_EQ(bank.GetFilter(3)->pAnaLow[7], 0.750336289f);
}

TEST(WaveletFilters, CoifletsHaveTheirVanishingMoments)
{
    // A Coiflet of 6K taps: 2K vanishing wavelet moments, and scaling-function moments 1..2K
    // about its centre; the next moment does not vanish. Moments are taken relative to the sum
    // of the absolute terms, so that the nine-digit tables pass and a wrong tap does not.
    CWaveletFilterBank bank;
    // Indices 2, 3 and 4 are Coiflet2, 4 and 6 with 6, 12 and 18 taps, so moments below comes out
    // as 2, 4 and 6.
    for (int index : {2, 3, 4}) {
        SCOPED_TRACE(CWaveletFilterBank::GetFilterName(index));
        const WaveletFilterPair* p = bank.GetFilter(index);
        const int n = p->nAnaLow;
        // For 6K taps this is 2K; Coiflet2 with 6 taps has 2.
        const int moments = n / 3;
        const float* h = p->pAnaLow;
        // The centre is the tap-weighted mean index, the point about which the scaling moments
        // must vanish.
        double centre = 0.0, sum = 0.0;
        for (int k = 0; k < n; ++k) {
            centre += k * static_cast<double>(h[k]);
            sum += h[k];
        }
        centre /= sum;
        auto relative = [&](int power, bool wavelet) {
            double s = 0.0, a = 0.0;
            for (int k = 0; k < n; ++k) {
                // wavelet taps (-1)^k h[n-1-k], about the middle of the filter
                const double c = wavelet ? ((k & 1) ? -1.0 : 1.0) * h[n - 1 - k] : h[k];
                // Wavelet moments are taken about the middle of the filter, (n - 1) / 2, which is
                // 2.5 for 6 taps.
                const double t = wavelet ? k - (n - 1) / 2.0 : k - centre;
                s += c * std::pow(t, power);
                a += std::fabs(c * std::pow(t, power));
            }
            // Dividing by the sum of absolute terms keeps the 1e-6 bound meaningful even when
            // powers of t make the terms large.
            return std::fabs(s) / a;
        };
        // Moments 0 to moments - 1 must vanish and the next must not, so a filter with one moment
        // more or less fails.
        for (int q = 0; q < moments; ++q)
            EXPECT_LT(relative(q, true), 1e-6) << "wavelet moment " << q;
        EXPECT_GT(relative(moments, true), 1e-2);
        // Scaling moments start at 1 because moment 0 is the tap sum, root two, which does not
        // vanish.
        for (int q = 1; q <= moments; ++q)
            EXPECT_LT(relative(q, false), 1e-6) << "scaling moment " << q;
        EXPECT_GT(relative(moments + 1, false), 1e-2);
    }
}

TEST(WaveletTransform, OneLevelAndPyramidMatchPyWavelets)
{
    CWaveletFilterBank bank;
    for (const GoldenTransform& ref : kGolden) {
        SCOPED_TRACE(ref.name);
        float level[16];
        // Arguments are the pair, TRUE for forward, the input, its stride, the length and the
        // output.
        bank.TransformLevel(bank.GetFilter(ref.index), TRUE, kInput16, 1, 16, level);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(level[i], ref.level[i], 2e-6) << "level value " << i;

        float pyramid[32];
        // Transform takes a filter index and runs the full pyramid, here five levels over 32
        // values.
        bank.Transform(kInput32, 32, TRUE, ref.index, pyramid);
        for (int i = 0; i < 32; ++i)
            EXPECT_NEAR(pyramid[i], ref.pyramid[i], 1e-5) << "pyramid value " << i;

        // The same pyramid over every other value of an interleaved array, in place.
        float strided[64];
        // The odd places hold a marker that the strided pyramid must neither read as signal nor
        // overwrite.
        for (int i = 0; i < 32; ++i) {
            strided[2 * i] = kInput32[i];
            strided[2 * i + 1] = 12345.0f;
        }
        // Input and output are the same array with stride 2; the even places must equal the
        // contiguous pyramid bit for bit.
        bank.TransformPyramid(strided, 2, 32, TRUE, bank.GetFilter(ref.index), strided);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(strided[2 * i], pyramid[i]) << "strided value " << i;
            EXPECT_EQ(strided[2 * i + 1], 12345.0f);
        }
    }
}

TEST(WaveletTransform, KnownSmallCases)
{
    CWaveletFilterBank bank;
    // Haar on (1, 3): one level.
    const float pair[2] = {1.0f, 3.0f};
    float out[2];
    // Haar on (1, 3) in one level: the approximation is 4 over root two, 2.828..., the detail 2
    // over root two, 1.414..., and the inverse with FALSE gives (1, 3) back.
    bank.Transform(pair, 2, TRUE, 11, out);
    EXPECT_NEAR(out[0], 2.8284271f, 1e-6);
    EXPECT_NEAR(out[1], 1.4142136f, 1e-6);
    float back[2];
    bank.Transform(out, 2, FALSE, 11, back);
    EXPECT_NEAR(back[0], 1.0f, 1e-6);
    EXPECT_NEAR(back[1], 3.0f, 1e-6);

    // A constant with "Daubechies4": each level multiplies it by sqrt(2), the details vanish.
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float coeffs[8];
    // Eight ones pass three levels, each scaling the constant by root two: 2 root two, 2.828...,
    // with all details zero.
    bank.Transform(ones, 8, TRUE, 5, coeffs);
    EXPECT_NEAR(coeffs[0], 2.8284271f, 1e-6);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(coeffs[i], 0.0f, 1e-6) << i;

    // n of 1 or less copies the input; nothing past it is touched.
    const float one[1] = {7.5f};
    float single[2] = {-1.0f, -2.0f};
    // TRUE for a length of 1, which copies the value, and also for 0 and -5, which write nothing.
    EXPECT_EQ(bank.Transform(one, 1, TRUE, 3, single), TRUE);
    EXPECT_EQ(single[0], 7.5f);
    EXPECT_EQ(single[1], -2.0f);
    EXPECT_EQ(bank.Transform(one, 0, FALSE, 3, single + 1), TRUE);
    EXPECT_EQ(bank.Transform(one, -5, TRUE, 3, single + 1), TRUE);
    EXPECT_EQ(single[1], -2.0f);
}

TEST(WaveletTransform, ForwardThenInverseGivesTheInputBack)
{
    CWaveletFilterBank bank;
    // Powers of two from 2 to 4096, each with its own seed 11 + n.
    for (int n : {2, 4, 8, 64, 4096}) {
        const std::vector<float> x = RandomSignal(n, 11u + n);
        const double scale = MaxAbs(x);
        for (int index = 0; index < CWaveletFilterBank::kFilterCount; ++index) {
            SCOPED_TRACE(std::string(CWaveletFilterBank::GetFilterName(index)) + " n " +
                         std::to_string(n));
            std::vector<float> c(x.size()), y(x.size());
            bank.Transform(x.data(), n, TRUE, index, c.data());
            bank.Transform(c.data(), n, FALSE, index, y.data());
            // Relative to the largest input magnitude, so the bound does not depend on the range
            // of the signal.
            const double err = MaxDiff(x.data(), y.data(), n) / scale;
            if (index == kBattleLemarie) {
                // The rounded, truncated taps reconstruct only approximately, but stably.
                EXPECT_LT(err, 0.05);
            } else {
                EXPECT_LT(err, 2e-6);
            }
            // In place, with one array for input and output, the result is the same.
            std::vector<float> inPlace = x;
            // One array for input and output must give the same bits as separate arrays.
            bank.Transform(inPlace.data(), n, TRUE, index, inPlace.data());
            EXPECT_EQ(0, std::memcmp(inPlace.data(), c.data(), c.size() * sizeof(float)));
        }
    }
}

TEST(WaveletTransform, ScaleLevelRanges)
{
    struct Case {
        int n;
        int level;
        BOOL result;
        int begin;
        int end;
    };
    // Level m scales [n >> (m + 1), n >> m): for 1000 at level 2 that is [125, 250), for 1024 at
    // level 9 it is [1, 2). Level 12 instead starts at 0, as both of its rows show. Levels below
    // 0, past the last, and n of 0 return FALSE and change nothing.
    const Case cases[] = {
        {16384, 0, TRUE, 8192, 16384}, {16384, 1, TRUE, 4096, 8192}, {16384, 11, TRUE, 4, 8},
        {16384, 12, TRUE, 0, 4},       {16384, 13, TRUE, 1, 2},      {16384, 14, FALSE, 0, 0},
        {1024, 9, TRUE, 1, 2},         {1024, 10, FALSE, 0, 0},      {1000, 2, TRUE, 125, 250},
        {1 << 20, 12, TRUE, 0, 256},   {16384, -1, FALSE, 0, 0},     {16384, 40, FALSE, 0, 0},
        {0, 0, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " level " + std::to_string(c.level));
        // At least one element, so data() points to storage even for n of 0.
        std::vector<float> v(static_cast<std::size_t>(std::max(c.n, 1)), 1.0f);
        EXPECT_EQ(CWaveletFilterBank::ScaleLevel(c.n, v.data(), 0.5, c.level), c.result);
        // ASSERT stops a case at its first wrong index instead of reporting thousands of failures.
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ(v[i], (i >= c.begin && i < c.end) ? 0.5f : 1.0f) << "index " << i;
    }
    // The gain is applied as a 32-bit float.
    float x[2] = {3.0f, 3.0f};
    // For n of 2, level 0 is index 1 alone. The gain is cast to float before the multiply, so the
    // result equals 3.0f * 0.1f exactly.
    EXPECT_EQ(CWaveletFilterBank::ScaleLevel(2, x, 0.1, 0), TRUE);
    EXPECT_EQ(x[0], 3.0f);
    EXPECT_EQ(x[1], 3.0f * 0.1f);
}

TEST(WaveletTransform, FilterBlockOfAPowerOfTwoIsForwardScaleInverse)
{
    CWaveletFilterBank bank;
    const int n = 1024;
    const std::vector<float> x = RandomSignal(n, 5u);
    // One gain per level 0 to 10. ScaleLevel rejects level 10 for 1024 values, so the last gain
    // leaves the expected result as it is.
    const double gains[11] = {0.0, 1.0, 0.5, 2.0, 1.0, 0.25, 1.0, 1.0, 3.0, 1.0, 0.7};
    for (int index : {1, 5, 10, 14, 16}) {
        SCOPED_TRACE(CWaveletFilterBank::GetFilterName(index));
        std::vector<float> c(n), expected(n), got(n);
        bank.Transform(x.data(), n, TRUE, index, c.data());
        for (int m = 0; m < 11; ++m)
            CWaveletFilterBank::ScaleLevel(n, c.data(), gains[m], m);
        bank.Transform(c.data(), n, FALSE, index, expected.data());
        // FilterBlock takes the input, its length, the filter index, the gains and their count,
        // and must give the same bits as the three steps done by hand.
        EXPECT_EQ(bank.FilterBlock(x.data(), n, index, gains, 11, got.data()), TRUE);
        EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), n * sizeof(float)));
    }
}

TEST(WaveletTransform, LengthsThatAreNotAPowerOfTwo)
{
    // The last partial block of a file: the block is zero-extended to the next power of two,
    // so the output is the same whatever memory held before, and filtering with unit gains
    // gives the block back.
    CWaveletFilterBank bank;
    for (int n : {3, 5, 1000, 12345}) {
        const std::vector<float> x = RandomSignal(n, 77u + n);
        // The next power of two at or above n: 3 gives 4, 1000 gives 1024, 12345 gives 16384.
        int full = 1;
        while (full < n)
            full *= 2;
        std::vector<float> padded(x);
        padded.resize(static_cast<std::size_t>(full), 0.0f);
        for (int index : {0, 5, 10, 11, 14}) {
            SCOPED_TRACE(std::string(CWaveletFilterBank::GetFilterName(index)) + " n " +
                         std::to_string(n));
            std::vector<float> ref(static_cast<std::size_t>(full));
            bank.Transform(padded.data(), full, TRUE, index, ref.data());
            // Two unlike fills show any dependence on what the output held before; the extra
            // element catches a write past n.
            std::vector<float> a(static_cast<std::size_t>(n) + 1, 1e30f);
            std::vector<float> b(static_cast<std::size_t>(n) + 1, -7.0f);
            EXPECT_EQ(bank.Transform(x.data(), n, TRUE, index, a.data()), TRUE);
            EXPECT_EQ(bank.Transform(x.data(), n, TRUE, index, b.data()), TRUE);
            EXPECT_EQ(0, std::memcmp(a.data(), ref.data(), n * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(b.data(), ref.data(), n * sizeof(float)));
            EXPECT_EQ(a[n], 1e30f); // nothing written past n
            EXPECT_EQ(b[n], -7.0f);

            std::vector<float> inv(static_cast<std::size_t>(n));
            EXPECT_EQ(bank.Transform(x.data(), n, FALSE, index, inv.data()), TRUE);
            std::vector<float> invRef(static_cast<std::size_t>(full));
            bank.Transform(padded.data(), full, FALSE, index, invRef.data());
            EXPECT_EQ(0, std::memcmp(inv.data(), invRef.data(), n * sizeof(float)));

            // Fifteen unit gains, more than the 14 levels of 16384 values, so every level is
            // scaled by 1.
            const double unit[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
            std::vector<float> y(static_cast<std::size_t>(n) + 1, 5.0f);
            EXPECT_EQ(bank.FilterBlock(x.data(), n, index, unit, 15, y.data()), TRUE);
            EXPECT_EQ(y[n], 5.0f);
            const double err = MaxDiff(x.data(), y.data(), n) / MaxAbs(x);
            EXPECT_LT(err, index == kBattleLemarie ? 0.05 : 2e-6);
        }
    }
    // Removing the finest level of a zero-extended block removes the same from the block.
    const int n = 1000;
    const std::vector<float> x = RandomSignal(n, 3u);
    std::vector<float> padded(x);
    padded.resize(1024, 0.0f);
    const double gains[1] = {0.0};
    std::vector<float> got(n), ref(1024);
    // Index 13 is Spline24; one gain of 0 removes level 0, the finest detail, and the first n
    // values must equal those of the zero-extended block.
    bank.FilterBlock(x.data(), n, 13, gains, 1, got.data());
    bank.FilterBlock(padded.data(), 1024, 13, gains, 1, ref.data());
    EXPECT_EQ(0, std::memcmp(got.data(), ref.data(), n * sizeof(float)));
}

TEST(WaveletTransform, OddLevelLengthsAreDeterministic)
{
    // A pyramid over an odd length leaves the last place of each odd level to the zeroed work
    // buffer; the result never depends on what the output held before.
    CWaveletFilterBank bank;
    for (int n : {3, 5, 7, 13}) {
        const std::vector<float> x = RandomSignal(n, 9u + n);
        // Outputs that start as 1e30 and as -3 must end with the same bits.
        std::vector<float> a(static_cast<std::size_t>(n), 1e30f), b(static_cast<std::size_t>(n), -3.0f);
        // Index 6 is Daubechies6.
        bank.TransformPyramid(x.data(), 1, n, TRUE, bank.GetFilter(6), a.data());
        bank.TransformPyramid(x.data(), 1, n, TRUE, bank.GetFilter(6), b.data());
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(float))) << n;
        // Finite values also show that none of the 1e30 fill found its way into the result.
        for (float v : a)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(WaveletTransform, ForwardLevelsOverTheSplitPlacesAreTheOneOutputLoopsBitForBit)
{
    // An input of stride 1 is filtered from its even and odd places apart, several outputs at a
    // time; a strided one by the loop that sums one output after the other. Both give the same
    // bits for every filter, at lengths where the wrapped outputs at the ends meet the runs
    // inside, and through the whole pyramid.
    CWaveletFilterBank bank;
    for (int index = 0; index < CWaveletFilterBank::kFilterCount; ++index) {
        const WaveletFilterPair* pair = bank.GetFilter(index);
        // The lengths include ones that are not multiples of four and ones shorter than the
        // longest filters, such as 2 values against 24 taps.
        for (int n : {2, 6, 8, 14, 16, 18, 22, 30, 32, 34, 40, 46, 64, 100, 128, 1000, 1024, 4096}) {
            SCOPED_TRACE(testing::Message() << "filter " << index << " length " << n);
            std::vector<float> x = RandomSignal(n, 31u * unsigned(n) + unsigned(index));
            // A negative zero at the start: memcmp tells it from positive zero where == would not,
            // so both paths must also agree on the sign of zero.
            x[0] = -0.0f;
            // Even places hold the signal, odd ones the marker 7.
            std::vector<float> strided(2 * std::size_t(n), 7.0f);
            for (int i = 0; i < n; ++i)
                strided[2 * std::size_t(i)] = x[std::size_t(i)];
            // b has 2n floats; the strided calls write their results to its even places only.
            std::vector<float> a(static_cast<std::size_t>(n)), b(2 * std::size_t(n), 7.0f);
            bank.TransformLevel(pair, TRUE, x.data(), 1, n, a.data());
            bank.TransformLevel(pair, TRUE, strided.data(), 2, n, b.data());
            int differ = 0;
            for (int i = 0; i < n; ++i)
                differ += std::memcmp(&a[std::size_t(i)], &b[2 * std::size_t(i)], sizeof(float)) != 0;
            EXPECT_EQ(differ, 0) << "one level";
            // The pyramid is checked too, since later levels run on shorter lengths and there meet
            // the ends again.
            bank.TransformPyramid(x.data(), 1, n, TRUE, pair, a.data());
            bank.TransformPyramid(strided.data(), 2, n, TRUE, pair, b.data());
            differ = 0;
            for (int i = 0; i < n; ++i)
                differ += std::memcmp(&a[std::size_t(i)], &b[2 * std::size_t(i)], sizeof(float)) != 0;
            EXPECT_EQ(differ, 0) << "the pyramid";
        }
    }
}
