// Reads JAM message bases with the npm package fidonet-jam, a JAM reader
// written apart from this system, and reports what it finds.
//
//   node check-jam.mjs BASE...   BASE is a base's path without extension;
//                                the files' extensions may be in any case
//
// Output, one record a line, fields separated by tabs (texts as the reader
// decodes code page 437, with "\\", "\n" and "\t" escaped):
//   base     NAME ACTIVEMSGS BASEMSGNUM MODCOUNTER MESSAGES
//   message  NAME N NUMBER FROM TO SUBJECT MSGID TOCRC ATTRIBUTE PID ATTACHED TEXT
//   problem  NAME N WHAT
//   summary  BASES MESSAGES PROBLEMS
// The exit code is 1 when a problem was found.
import { mkdtempSync, readdirSync, rmSync, statSync, symlinkSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import JAM from 'fidonet-jam';

const escape = (text) =>
  String(text ?? '').replace(/\\/g, '\\\\').replace(/\n/g, '\\n').replace(/\t/g, '\\t');
const hex = (n) => n.toString(16).padStart(8, '0');
const out = (...fields) => process.stdout.write(fields.map(escape).join('\t') + '\n');

// The reader opens lower-case extensions only: it gets links to the files as
// they are named.
function readerView(base, viewDir) {
  const dir = path.dirname(base), name = path.basename(base);
  const view = path.join(viewDir, name.toLowerCase());
  for (const entry of readdirSync(dir)) {
    const dot = entry.lastIndexOf('.');
    if (dot < 0 || entry.slice(0, dot) !== name) continue;
    const ext = entry.slice(dot + 1).toLowerCase();
    if (['jhr', 'jdt', 'jdx', 'jlr'].includes(ext)) symlinkSync(path.join(dir, entry), `${view}.${ext}`);
  }
  return view;
}

const call = (fn) => new Promise((resolve, reject) => fn((err, value) => (err ? reject(err) : resolve(value))));
const decodeOptions = { defaultEncoding: 'cp437', useDefaultIfUnknown: true };

let problems = 0, messages = 0;
const msgids = new Map();  // MSGID -> where it was first seen

async function checkBase(base, viewDir) {
  const name = path.basename(base);
  const problem = (n, what) => {
    ++problems;
    out('problem', name, n, what);
  };
  const jam = JAM(readerView(base, viewDir));
  await call((cb) => jam.readFixedHeaderInfoStruct(cb));
  await call((cb) => jam.readJDX(cb));
  await call((cb) => jam.readJDT(cb));
  const fixed = jam.fixedHeader;
  if (!fixed.Signature.equals(Buffer.from('JAM\0', 'latin1'))) problem(0, 'the fixed header has no JAM signature');
  out('base', name, fixed.activemsgs, fixed.basemsgnum, fixed.modcounter, jam.size());
  if (fixed.activemsgs !== jam.size()) problem(0, `activemsgs ${fixed.activemsgs} for ${jam.size()} index records`);

  const headers = await call((cb) => jam.readAllHeaders(cb));
  for (let i = 0; i < headers.length; ++i) {
    const n = i + 1, h = headers[i], entry = jam.indexStructure[i];
    ++messages;
    if (!h.Signature.equals(Buffer.from('JAM\0', 'latin1'))) problem(n, 'the header has no JAM signature');
    if (h.Revision !== 1) problem(n, `revision ${h.Revision}`);
    const subfieldBytes = h.Subfields.reduce((sum, s) => sum + 8 + s.datlen, 0);
    if (subfieldBytes !== h.SubfieldLen) problem(n, `subfields of ${subfieldBytes} bytes, SubfieldLen ${h.SubfieldLen}`);
    if (entry.offset + 76 + h.SubfieldLen > jam.JHR.length) problem(n, 'the header runs past the end of the .jhr');
    if (h.Subfields.some((s) => s.Buffer.length !== s.datlen)) problem(n, 'a subfield runs past the end of the .jhr');
    if (h.MessageNumber !== entry.MessageNum0 + fixed.basemsgnum)
      problem(n, `MessageNumber ${h.MessageNumber} in index record ${entry.MessageNum0}`);
    if (h.Offset + h.TxtLen > jam.JDT.length) problem(n, 'the text runs past the end of the .jdt');

    const d = jam.decodeHeader(h, decodeOptions);
    if (d.to === undefined) problem(n, 'no recipient');
    else if (entry.ToCRC !== jam.crc32(d.to, { encoding: 'cp437' }))
      problem(n, `index CRC ${hex(entry.ToCRC)} is not the CRC ${hex(jam.crc32(d.to, { encoding: 'cp437' }))} of "${d.to}"`);
    if (d.msgid === undefined) problem(n, 'no MSGID');
    else {
      if (h.MSGIDcrc !== jam.crc32(d.msgid, { encoding: 'cp437' })) problem(n, `MSGIDcrc ${hex(h.MSGIDcrc)} is not the MSGID's`);
      if (msgids.has(d.msgid)) problem(n, `MSGID ${d.msgid} also in ${msgids.get(d.msgid)}`);
      else msgids.set(d.msgid, `${name} ${n}`);
    }
    const attached = h.Subfields.filter((s) => s.LoID === 12).map((s) => s.Buffer.toString('latin1')).join(' ');
    const text = await call((cb) => jam.decodeMessage(h, decodeOptions, cb));
    out('message', name, n, h.MessageNumber, d.from, d.to, d.subj, d.msgid, hex(entry.ToCRC), hex(h.Attribute), d.pid,
        attached, text);
  }
}

const viewDir = mkdtempSync(path.join(os.tmpdir(), 'jamview'));
let bases = 0;
try {
  for (const base of process.argv.slice(2)) {
    try {
      statSync(path.dirname(base));
      await checkBase(base, viewDir);
      ++bases;
    } catch (err) {
      ++problems;
      out('problem', path.basename(base), 0, `the reader failed: ${err && err.stack ? err.stack : err}`);
    }
  }
} finally {
  rmSync(viewDir, { recursive: true, force: true });
}
out('summary', bases, messages, problems);
process.exit(problems ? 1 : 0);
