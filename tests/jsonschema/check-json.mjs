// node check-json.mjs SCHEMA_DIR FILE...: validates each list's JSON file
// against the schema of its kind, read strictly as draft 2020-12 with the
// formats checked. One line a file: "ok<TAB>file" or "invalid<TAB>file<TAB>why",
// then, for the comparison with the display files, one line a value:
// "value<TAB>file<TAB>row<TAB>key<TAB>type<TAB>value" (row -1 for the list's
// own values; type string, number or null; "\\", "\n" and "\t" escaped).
// Exit code 1 when any file is invalid or a schema does not compile.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import Ajv2020 from "ajv/dist/2020.js";
import addFormats from "ajv-formats";

const schemaFiles = {
  userList: "user-list.schema.json",
  fileList: "file-list.schema.json",
  areaList: "area-list.schema.json",
  lastCallers: "last-callers.schema.json",
  usageGraph: "usage-graph.schema.json",
};

const [schemaDir, ...files] = process.argv.slice(2);
const ajv = new Ajv2020({ strict: true, allErrors: true });
addFormats(ajv);
const validators = {};
for (const [kind, name] of Object.entries(schemaFiles))
  validators[kind] = ajv.compile(JSON.parse(readFileSync(join(schemaDir, name), "utf8")));

const escape = (text) => text.replace(/\\/g, "\\\\").replace(/\n/g, "\\n").replace(/\t/g, "\\t");
const values = [];
const listValues = (file, row, object) => {
  for (const [key, value] of Object.entries(object)) {
    if (key === "rows" || (typeof value === "object" && value !== null)) continue;
    const type = value === null ? "null" : typeof value;
    values.push(`value\t${file}\t${row}\t${key}\t${type}\t${escape(String(value))}`);
  }
};

let failed = false;
for (const file of files) {
  let why = "";
  try {
    // A byte that is no UTF-8 would turn into U+FFFD here: it is an error too.
    const bytes = readFileSync(file);
    const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    const data = JSON.parse(text);
    const validate = validators[data.kind];
    if (!validate) why = `no schema for kind ${JSON.stringify(data.kind)}`;
    else if (!validate(data)) why = ajv.errorsText(validate.errors);
    if (!why) {
      listValues(file, -1, data);
      data.rows.forEach((row, index) => listValues(file, index, row));
    }
  } catch (e) {
    why = String(e.message || e);
  }
  if (why) failed = true;
  console.log(why ? `invalid\t${file}\t${why}` : `ok\t${file}`);
}
for (const line of values) console.log(line);
process.exit(failed ? 1 : 0);
