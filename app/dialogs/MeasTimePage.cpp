/*
 * Builds the page that sets the FFT size: a heading row, then nine radio buttons, each naming a
 * capture time with its resolution and point counts at six sample rates, each row twice the points
 * of the one above. The index of the chosen button is kept in BufferFlag.
 */
#include "app/dialogs/MeasTimePage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>

CMeasTimePage::CMeasTimePage() : CSettingsPage(144, "FFT演算ﾎﾟｲﾝﾄ数")
{
    AddRow({PageLabel("取込み時間（分解能　演算数 11KHz  22KHz 44KHz） 取り込み時間　(分解能　演算数 48KHz 96KHz 192KHz)")});
    QButtonGroup* group = Radios(
        {"11.6 msec (86.1 Hz      128        256       512 ) 10.6 msec (93.8 Hz      512       1024      2048)",
         "23.2 msec (43.1 Hz      256        512     1024 ) 21.3 msec (46.9 Hz     1024       2048      4096)",
         "46.4 msec (21.5 Hz      512      1024      2048 ) 42.7 msec (23.4 Hz    2048        4096      8192)",
         "92.8 msec (10.8 Hz     1024      2048     4096 ) 85.3 msec (11.7 Hz     4096       8192     16384)",
         "185 msec ( 5.38 Hz     2048     4096      8192 ) 171 msec (5.86 Hz     8192      16384     32768)",
         "372 msec ( 2.69 Hz     4096     8192     16384 ) 341 msec (2.93 Hz   16384      32768     65536)",
         "743 msec ( 1.35 Hz     8192   16384     32768 ) 682 msec (1.46 Hz    32768      65536   131072)",
         "1.48 sec  ( 0.673 Hz  16384    32768     65536 )  1.37 sec (0.732 Hz   65536    131072   262144)",
         "2.97 sec  ( 0.337 Hz  32768    65536   131072 )  2.73 sec (0.366 Hz  131072    262144   524288)"},
        "bufferFlag", &BufferFlag);
    // The group's buttons are laid out here, one row each, beneath the heading and in the group's
    // order.
    for (QAbstractButton* b : group->buttons())
        AddRow({b});
}
