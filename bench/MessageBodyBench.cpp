// Time to render and split the bodies the reader meets most: a long newsletter and a deep reply
// chain, and the hostile nesting a mail may carry. Numbers are tracked, not asserted; a body's
// first rendering (the image placeholder pass and the detection behind it) is compared with one
// bare import of the same HTML by a text document in the same run.
#include "BenchSupport.h"
#include "HostileBodies.h"
#include "model/SampleMailboxData.h"
#include "model/ThreadMessage.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"
#include "rendering/MessageBodyRenderService.h"
#include "rendering/QuotedHistoryDetector.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace kestrevale;

namespace {

// About 200 KB of the markup newsletters are made of: nested layout tables, inline styles,
// tracked links and remote images.
QString newsletter(qsizetype size = 200 * 1024) {
    QString html = QStringLiteral(
        "<html><head><meta charset='utf-8'><style>td{font-family:Arial}</style></head>"
        "<body style='margin:0;background:#f4f4f4'><table width='100%' cellpadding='0'>");
    for (int story = 0; html.size() < size; ++story) {
        html += QStringLiteral(
                    "<tr><td style='padding:24px;background:#ffffff'>"
                    "<table width='600' align='center'><tr><td>"
                    "<img src='https://cdn.example.com/story/%1.jpg' width='600' height='300' "
                    "alt='Story %1' style='display:block'>"
                    "<h2 style='color:#222;font-size:22px'>Story number %1 of the week</h2>"
                    "<p style='color:#444;font-size:15px;line-height:22px'>Lorem ipsum dolor sit "
                    "amet, <b>consectetur</b> adipiscing elit, sed do <i>eiusmod</i> tempor "
                    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis "
                    "nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo.</p>"
                    "<a href='https://click.example.com/track?u=%1&amp;id=abcdef' "
                    "style='color:#0a66c2;text-decoration:none'>Read more&nbsp;&rarr;</a>"
                    "</td></tr></table></td></tr>")
                    .arg(story);
    }
    html += QStringLiteral("</table><p style='font-size:11px'>Unsubscribe: "
                           "<a href='https://example.com/u'>here</a></p></body></html>");
    return html;
}

// Messages each replying to the whole chain below it, as Gmail quotes them.
QString quotedChainHtml(int messages = 50) {
    QString html = QStringLiteral("<div>Final answer.</div>");
    QString quoted = QStringLiteral("<div>The first message.</div>");
    for (int reply = messages - 1; reply >= 1; --reply) {
        quoted = QStringLiteral("<div>Reply %1 with a sentence or two of text.</div>"
                                "<div class='gmail_quote'><div>On Mon, 2 Mar 2026 at 10:%2, "
                                "Person %1 &lt;p%1@example.com&gt; wrote:</div>"
                                "<blockquote class='gmail_quote' style='margin:0 0 0 .8ex'>%3"
                                "</blockquote></div>")
                     .arg(reply)
                     .arg(reply % 60, 2, 10, QLatin1Char('0'))
                     .arg(quoted);
    }
    return html + QStringLiteral("<div class='gmail_quote'>") + quoted + QStringLiteral("</div>");
}

QString quotedChainPlain() {
    QString text = QStringLiteral("The first message.");
    for (int reply = 1; reply < 50; ++reply) {
        QString prefixed;
        for (const QString &line : text.split(QLatin1Char('\n')))
            prefixed += QStringLiteral("> ") + line + QLatin1Char('\n');
        text = QStringLiteral("Reply %1 with a sentence or two of text.\n\n"
                              "On Mon, 2 Mar 2026, Person %1 <p%1@example.com> wrote:\n")
                   .arg(reply) +
               prefixed;
    }
    return text;
}

void renderNewsletter(benchmark::State &state) {
    const QString html = newsletter();
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanMessageBodyRenderer::render(html, QString()));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}

void detectNewsletter(benchmark::State &state) {
    const QString html = newsletter();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuotedHistoryDetector::detect(html, QString()));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}

void placeholderNewsletter(benchmark::State &state) {
    ThreadMessage message;
    message.htmlBody = newsletter();
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageBodyRenderService::placeholderRender(message, false));
}

void detectQuotedChainHtml(benchmark::State &state) {
    const QString html = quotedChainHtml();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuotedHistoryDetector::detect(html, QString()));
}

void detectQuotedChainPlain(benchmark::State &state) {
    const QString text = quotedChainPlain();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuotedHistoryDetector::detect(QString(), text));
}

// What the reader shows first: the image placeholder pass and the detection of its result.
void firstRendering(benchmark::State &state, const QString &html, const QString &plain = {}) {
    ThreadMessage message;
    message.htmlBody = html;
    message.plainTextBody = plain;
    for (auto _ : state) {
        const auto placeholder = MessageBodyRenderService::placeholderRender(message, false);
        benchmark::DoNotOptimize(QuotedHistoryDetector::detect(placeholder.html, plain));
    }
    state.SetBytesProcessed(state.iterations() * (html.size() + plain.size()) * 2);
}

// The floor: one import of the same HTML by a text document that loads nothing.
void bareImport(benchmark::State &state, const QString &html) {
    for (auto _ : state) {
        LockedTextDocument document;
        document.setHtml(html);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}

void firstRenderingOfNewsletter(benchmark::State &state) {
    firstRendering(state, newsletter(state.range(0) * 1024));
}

void bareImportOfNewsletter(benchmark::State &state) {
    bareImport(state, newsletter(state.range(0) * 1024));
}

// The demo mailbox's own newsletter-like message: a layout table with inline styles above a
// quoted reply, the longest HTML body it holds.
ThreadMessage demoRichMessage() {
    ThreadMessage longest;
    for (const QList<ThreadMessage> &messages : demoMailboxData().messagesByThread) {
        for (const ThreadMessage &message : messages) {
            if (message.htmlBody.size() > longest.htmlBody.size())
                longest = message;
        }
    }
    return longest;
}

// A first rendering beside one bare import of the same HTML, the two in turn in every iteration
// so that the machine's load weighs on both alike: "ratio" is the first rendering in times of
// the bare import.
void firstRenderingBesideBareImport(benchmark::State &state, const ThreadMessage &message) {
    bench::timeSideBySide(
        state, "bare_us",
        [&] {
            LockedTextDocument document;
            document.setHtml(message.htmlBody);
            benchmark::DoNotOptimize(document.characterCount());
        },
        "first_us",
        [&] {
            const auto placeholder = MessageBodyRenderService::placeholderRender(message, false);
            benchmark::DoNotOptimize(
                QuotedHistoryDetector::detect(placeholder.html, message.plainTextBody));
        });
}

void newsletterBesideBareImport(benchmark::State &state) {
    ThreadMessage message;
    message.htmlBody = newsletter(state.range(0) * 1024);
    firstRenderingBesideBareImport(state, message);
}

void demoMessageBesideBareImport(benchmark::State &state) {
    firstRenderingBesideBareImport(state, demoRichMessage());
}

// A blockquote inside a blockquote, the given number of KiB deep, closed or left open.
QString nestedBlockquotes(qsizetype kibibytes, bool closed) {
    const QString open = QStringLiteral("<blockquote>");
    const QString close = QStringLiteral("</blockquote>");
    const qsizetype depth = kibibytes * 1024 / (closed ? open.size() + close.size() : open.size());
    return open.repeated(depth) + QStringLiteral("deep") +
           (closed ? close.repeated(depth) : QString());
}

void firstRenderingOfNestedBlockquotes(benchmark::State &state) {
    firstRendering(state, nestedBlockquotes(state.range(0), true));
}

void firstRenderingOfUnclosedBlockquotes(benchmark::State &state) {
    firstRendering(state, nestedBlockquotes(state.range(0), false));
}

void bareImportOfQuotedChain(benchmark::State &state) {
    bareImport(state, quotedChainHtml(int(state.range(0))));
}

void firstRenderingOfQuotedChain(benchmark::State &state) {
    firstRendering(state, quotedChainHtml(int(state.range(0))));
}

// The work of a hostile body's first rendering: 4 MiB of one of the shapes that once made reading,
// tag stripping or detection slower than linear.
void firstRenderingOfHostileBody(benchmark::State &state, int index) {
    const auto [html, plain] = bench::hostileBodies().at(index).make(4 * 1024 * 1024);
    firstRendering(state, html, plain);
}

} // namespace

BENCHMARK(renderNewsletter)->Unit(benchmark::kMillisecond);
BENCHMARK(detectNewsletter)->Unit(benchmark::kMillisecond);
BENCHMARK(placeholderNewsletter)->Unit(benchmark::kMillisecond);
BENCHMARK(detectQuotedChainHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(detectQuotedChainPlain)->Unit(benchmark::kMillisecond);
// Sizes in KiB.
BENCHMARK(bareImportOfNewsletter)->Arg(200)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(firstRenderingOfNewsletter)->Arg(200)->Arg(1024)->Unit(benchmark::kMillisecond);
// Long enough for the ratio to settle on a busy machine.
BENCHMARK(newsletterBesideBareImport)
    ->Arg(200)
    ->Arg(1024)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(demoMessageBesideBareImport)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstRenderingOfNestedBlockquotes)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstRenderingOfUnclosedBlockquotes)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
// Messages in the chain. The longest nests deeper than the reader lays out.
BENCHMARK(bareImportOfQuotedChain)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstRenderingOfQuotedChain)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    for (int index = 0; index < bench::hostileBodies().size(); ++index) {
        benchmark::RegisterBenchmark(
            (std::string("firstRenderingOfHostileBody/") + bench::hostileBodies().at(index).name)
                .c_str(),
            firstRenderingOfHostileBody, index)
            ->Unit(benchmark::kMillisecond);
    }
    return bench::runBenchmarks<QGuiApplication>(argc, argv);
}
