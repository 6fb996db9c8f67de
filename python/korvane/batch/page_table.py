"""The case table of the report as a reader uses it: short numbers, sorting by any column, filters by
algorithm, image, window and flags, and the view kept in the page address (#sort=value&order=desc&algorithm=slic)
so that it can be shared and reopened.

Values show 6 significant digits; the cell's title and its data-v attribute hold the full text of the results
file (20 digits), and sorting uses that.
"""

import html
from typing import Dict, List, Sequence

FILTER_COLUMNS = ("algorithm", "original", "window", "flags")
# Columns that the table shows only on demand ("every column"), so that it fits a window: sizes, times, the parts
# and refusals of each criterion (a refusal is in the case's message too), the options of the run, digests.
DETAIL_COLUMNS = ("width", "height", "label_width", "label_height", "read_seconds", "seconds", "global_seconds",
                  "contrast_message", "global_inter", "global_intra", "global_message", "criteria",
                  "homogeneity_mode", "label_levels", "version")
SHORT_DIGITS = 6
# Digests are long: the page shows their start, the title the whole.
DIGEST_SHOWN = 12

STYLE = """
.table-wrap { max-width: 100%; overflow-x: auto; }
table.cases { font-size: 0.8em; }
table.cases th { cursor: pointer; white-space: nowrap; }
table.cases th[aria-sort=ascending]::after { content: " \\25B2"; }
table.cases th[aria-sort=descending]::after { content: " \\25BC"; }
table.cases td.path { max-width: 16em; overflow-wrap: anywhere; }
.filters label { margin-right: 1em; }
"""

SCRIPT = r"""
(function () {
  var table = document.getElementById("cases");
  if (!table) return;
  var body = table.tBodies[0];
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var filters = Array.prototype.slice.call(document.querySelectorAll("select[data-column]"));
  var shown = document.getElementById("shown");
  var sortColumn = -1, descending = false;
  function column(name) {
    for (var i = 0; i < heads.length; i++) if (heads[i].dataset.name === name) return i;
    return -1;
  }
  function key(row, index, numeric) {
    var cell = row.cells[index];
    var text = cell.dataset.v !== undefined ? cell.dataset.v : cell.textContent;
    if (!numeric) return text;
    var x = parseFloat(text);
    return isNaN(x) ? -Infinity : x;
  }
  function apply(keep) {
    var rows = Array.prototype.slice.call(body.rows);
    if (sortColumn >= 0) {
      var numeric = heads[sortColumn].classList.contains("num");
      rows.sort(function (a, b) {
        var x = key(a, sortColumn, numeric), y = key(b, sortColumn, numeric);
        var c = x < y ? -1 : x > y ? 1 : 0;
        return descending ? -c : c;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    }
    var count = 0;
    rows.forEach(function (r) {
      var visible = filters.every(function (f) {
        var i = column(f.dataset.column);
        return !f.value || i < 0 || key(r, i, false) === f.value;
      });
      r.hidden = !visible;
      if (visible) count++;
    });
    heads.forEach(function (h, i) {
      h.setAttribute("aria-sort", i === sortColumn ? (descending ? "descending" : "ascending") : "none");
    });
    if (shown) shown.textContent = count + " of " + rows.length + " cases shown";
    if (!keep) {
      var state = new URLSearchParams();
      if (sortColumn >= 0) {
        state.set("sort", heads[sortColumn].dataset.name);
        if (descending) state.set("order", "desc");
      }
      filters.forEach(function (f) { if (f.value) state.set(f.dataset.column, f.value); });
      history.replaceState(null, "", "#" + state.toString());
    }
  }
  heads.forEach(function (h, i) {
    h.addEventListener("click", function () {
      if (sortColumn === i) descending = !descending; else { sortColumn = i; descending = false; }
      apply(false);
    });
  });
  filters.forEach(function (f) { f.addEventListener("change", function () { apply(false); }); });
  var every = document.getElementById("every-column");
  if (every) every.addEventListener("change", function () { table.classList.toggle("every", every.checked); });
  var start = new URLSearchParams(location.hash.slice(1));
  if (start.get("sort")) { sortColumn = column(start.get("sort")); descending = start.get("order") === "desc"; }
  filters.forEach(function (f) {
    var wanted = start.get(f.dataset.column);
    if (wanted !== null && Array.prototype.some.call(f.options, function (o) { return o.value === wanted; }))
      f.value = wanted;
  });
  apply(true);
})();
"""


def short_number(text: str) -> str:
    """A number of the results file shortened for the page; any other text unchanged."""
    try:
        value = float(text)
    except ValueError:
        return text
    if text.lstrip("-").isdigit():
        return text
    return format(value, f".{SHORT_DIGITS}g")


def is_detail(name: str) -> bool:
    return name in DETAIL_COLUMNS or name.startswith("seconds_") or name.endswith("_sha256")


def detail_style(header: Sequence[str]) -> str:
    """CSS that hides the detail columns of the case table until "every column" is ticked."""
    hidden = [index + 1 for index, name in enumerate(header) if is_detail(name)]
    if not hidden:
        return ""
    selectors = ", ".join(f"table.cases:not(.every) tr > :nth-child({n})" for n in hidden)
    return f"<style>{selectors} {{ display: none; }}</style>"


def filter_bar(header: Sequence[str], body: List[Dict[str, str]]) -> str:
    """Selects for the filter columns present in the results."""
    parts = ['<div class="filters">']
    for name in FILTER_COLUMNS:
        if name not in header:
            continue
        values = sorted({row.get(name, "") for row in body} - {""},
                        key=lambda v: (len(v) if name == "window" else 0, v))
        options = "".join(f'<option value="{html.escape(v)}">{html.escape(v)}</option>' for v in values)
        parts.append(f'<label>{html.escape(name)} <select data-column="{html.escape(name)}">'
                     f'<option value="">all</option>{options}</select></label>')
    if any(is_detail(name) for name in header):
        names = ", ".join(name for name in header if is_detail(name))
        parts.append(f'<label title="{html.escape(names)}"><input type="checkbox" id="every-column"> every column '
                     "(sizes, processor time by step, digests)</label>")
    parts.append('<span id="shown"></span></div>')
    return "".join(parts) + detail_style(header)


def cell(name: str, text: str, numeric: bool) -> str:
    """A table cell: short numbers and digests with the full text in title and data-v."""
    full = html.escape(text)
    if name.endswith("_sha256") and len(text) > DIGEST_SHOWN:
        return f'<td class="digest" title="{full}" data-v="{full}">{html.escape(text[:DIGEST_SHOWN])}…</td>'
    if numeric:
        shown = html.escape(short_number(text))
        title = f' title="{full}"' if shown != full else ""
        return f'<td class="num"{title} data-v="{full}">{shown}</td>'
    long_text = ("original", "segmentation", "truth", "message", "contrast_message", "global_message")
    kind = ' class="path"' if name in long_text else ""
    return f"<td{kind}>{full}</td>"
