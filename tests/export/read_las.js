// Reads a LAS 1.4 file with the copc package's LAS parsers (an independent reader) and prints what
// the export test compares as JSON: header counts and bounds, the extra-bytes description, and
// every point's coordinates, class, GPS time, object_id, scan angle (degrees) and intensity (or a
// sample, when asked).
'use strict';
const fs = require('fs');
const { Las } = require('copc');

async function main() {
  const [file, every = '1'] = process.argv.slice(2);
  const buffer = new Uint8Array(fs.readFileSync(file));
  const header = Las.Header.parse(buffer.subarray(0, 375));
  const vlrs = await Las.Vlr.walk(file, header);  // through the package's own file reader
  const ebVlr = Las.Vlr.find(vlrs, 'LASF_Spec', 4);
  const eb = ebVlr ? Las.ExtraBytes.parse(buffer.subarray(ebVlr.contentOffset, ebVlr.contentOffset + ebVlr.contentLength)) : [];
  const wktVlr = Las.Vlr.find(vlrs, 'LASF_Projection', 2112);
  const wkt = wktVlr ? Buffer.from(buffer.subarray(wktVlr.contentOffset, wktVlr.contentOffset + wktVlr.contentLength)).toString('latin1').replace(/\0+$/, '') : null;
  const end = header.pointDataOffset + header.pointCount * header.pointDataRecordLength;
  const view = Las.View.create(buffer.subarray(header.pointDataOffset, end), header, eb);
  const get = (name) => view.getter(name);
  const [X, Y, Z, cls, time, id, ret, nret, angle, intensity] = ['X', 'Y', 'Z', 'Classification', 'GpsTime',
    'object_id', 'ReturnNumber', 'NumberOfReturns', 'ScanAngle', 'Intensity'].map(get);
  const step = Number(every);
  const points = [];
  const classes = {};
  let returnsOk = true;
  for (let i = 0; i < view.pointCount; ++i) {
    const c = cls(i);
    classes[c] = (classes[c] || 0) + 1;
    if (ret(i) !== 1 || nret(i) !== 1) returnsOk = false;
    if (i % step === 0) points.push([i, X(i), Y(i), Z(i), c, time(i), id(i), angle(i), intensity(i)]);
  }
  const out = {
    version: `${header.majorVersion}.${header.minorVersion}`,
    pointDataRecordFormat: header.pointDataRecordFormat,
    pointDataRecordLength: header.pointDataRecordLength,
    pointCount: header.pointCount,
    pointCountByReturn: header.pointCountByReturn,
    legacyPointCount: new DataView(buffer.buffer, buffer.byteOffset).getUint32(107, true),
    globalEncoding: header.globalEncoding,
    scale: header.scale,
    offset: header.offset,
    min: header.min,
    max: header.max,
    extraBytes: eb.map((e) => ({ name: e.name, type: e.type, length: e.length })),
    wkt,
    viewPointCount: view.pointCount,
    classes,
    returnsOk,
    points,
  };
  process.stdout.write(JSON.stringify(out));
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
