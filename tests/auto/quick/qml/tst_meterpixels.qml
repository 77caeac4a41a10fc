import QtQuick
import QtTest
import ZuCpuInfo

// CpuMeter's pixels in the classic colours: the bars of a history, the
// enabled and disabled looks, the glyph in the bottom-right corner while the
// pointer is on the button's square, the look of
// a processor that cannot be used. (The pixel-for-pixel comparison with the
// widget meter is the pixels test's.)
Item {
    id: root
    width: 200
    height: 100

    CpuMeter {
        id: meter
        width: 80
        height: 40
    }

    function constant(load, count) {
        let list = []
        for (let i = 0; i < count; ++i)
            list.push(load)
        return list
    }

    TestCase {
        name: "MeterPixels"
        when: windowShown

        readonly property color bar: Qt.rgba(7 / 255, 216 / 255, 0, 1)
        readonly property color disabledBar: Qt.rgba(94 / 255, 140 / 255, 94 / 255, 1)
        readonly property color gray: Qt.rgba(170 / 255, 170 / 255, 170 / 255, 1)

        function init() {
            meter.width = 80
            meter.height = 40
            meter.processorEnabled = true
            meter.available = true
            meter.canToggle = true
            meter.setButtonHovered(false)
            meter.history = []
        }

        function count(image, color, x0, y0, x1, y1) {
            let n = 0
            for (let y = y0; y < y1; ++y) {
                for (let x = x0; x < x1; ++x) {
                    if (Qt.colorEqual(image.pixel(x, y), color))
                        ++n
                }
            }
            return n
        }

        function test_bars_data() {
            return [
                { tag: "idle", load: 0.0, enabled: true, firstBarRow: 40 },
                { tag: "half", load: 0.5, enabled: true, firstBarRow: 20 },
                { tag: "full", load: 1.0, enabled: true, firstBarRow: 0 },
                { tag: "quarter disabled", load: 0.25, enabled: false, firstBarRow: 30 },
                { tag: "full disabled", load: 1.0, enabled: false, firstBarRow: 0 },
            ]
        }

        function test_bars(data) {
            meter.processorEnabled = data.enabled
            meter.history = root.constant(data.load, 81)
            const image = grabImage(meter)
            compare(image.width, 80)
            compare(image.height, 40)
            const color = data.enabled ? bar : disabledBar
            const other = data.enabled ? disabledBar : bar
            // Every column holds a bar from the row h - h * load down.
            const below = count(image, color, 0, data.firstBarRow, 80, 40)
            compare(below, 80 * (40 - data.firstBarRow))
            compare(count(image, color, 0, 0, 80, data.firstBarRow), 0)
            compare(count(image, other, 0, 0, 80, 40), 0)
        }

        function test_newestSampleAtTheRight() {
            let history = root.constant(0.0, 81)
            history[80] = 1.0
            meter.history = history
            const image = grabImage(meter)
            compare(count(image, bar, 79, 0, 80, 40), 40)
            compare(count(image, bar, 0, 0, 79, 40), 0)
        }

        function test_glyph_data() {
            return [
                { tag: "enabled", enabled: true, glyph: "red" },
                { tag: "disabled", enabled: false, glyph: "#00ff00" },
            ]
        }

        function test_glyph(data) {
            meter.processorEnabled = data.enabled
            meter.history = root.constant(0.0, 81)
            compare(count(grabImage(meter), data.glyph, 60, 20, 80, 40), 0)
            meter.setButtonHovered(true)
            verify(meter.buttonHovered)
            verify(count(grabImage(meter), data.glyph, 60, 20, 80, 40) > 0)
            // In the bottom-right corner only.
            compare(count(grabImage(meter), data.glyph, 0, 0, 60, 40), 0)
            // A button withdrawn takes its glyph along.
            meter.canToggle = false
            verify(!meter.buttonHovered)
            compare(count(grabImage(meter), data.glyph, 60, 20, 80, 40), 0)
        }

        function test_unavailable() {
            meter.history = root.constant(1.0, 81)
            meter.available = false
            meter.setButtonHovered(true)
            const image = grabImage(meter)
            compare(count(image, bar, 0, 0, 80, 40), 0)
            compare(count(image, "red", 0, 0, 80, 40), 0)
            verify(count(image, gray, 0, 0, 80, 40) > 0)
        }

        function test_nothingBeforeTheFirstSample() {
            const image = grabImage(meter)
            compare(count(image, "black", 0, 0, 80, 40), 0)
        }
    }
}
